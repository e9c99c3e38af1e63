#pragma once
// The toolbar of the image window: the button under the pointer, the tip box with the button
// frames, the command of each button, the zoom steps and the size boxes EDIT5 and EDIT6.
struct App;

inline constexpr int kToolButtons = 11;
inline constexpr int kMaxShownSide = 2500;

// Button index 0..10 at client position (x, y) of the window, or -1 (outside the strip's button
// row, between groups, or in the 4-pixel gap between two buttons).
int buttonAt(int x, int y);
// Left edge of button i on the strip.
int buttonLeft(int i);

// The button under the pointer, or -1 when the pointer is not on PICTURE2.
int TOOLBARHIT(App& app);

// Tip, frames and clicks while the pointer rests on one button; returns when it leaves.
void TOOLTIP(App& app);

// Whether button i reacts to clicks (others still show their tip).
bool buttonUsable(App& app, int i);

// The command of button i.
void TOOLCOMMAND(App& app, int i);

// One zoom step of one side: in by 10 % below 200 pixels, else 5 % (at least one pixel more);
// out by 10 % or 5 % (at least one pixel less); within 1 .. 2500.
int zoomInSide(int side);
int zoomOutSide(int side);

// Shows the loaded image at w x h (the zoom steps and the size boxes end here).
void applyShownSize(App& app, int w, int h);

// Buttons 8 and 9.
void ZOOMIN(App& app);
void ZOOMOUT(App& app);

// Applies the numbers typed into EDIT5 and EDIT6; values outside 1 .. 2500, and the size already
// shown, are ignored.
void SIZEBOXES(App& app);
