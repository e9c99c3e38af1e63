#pragma once
// The individual image window (window 5, form FORM5): creating it, bringing an image into it,
// sizing it around the image, the state-dependent toolbar buttons and the repaint from slot 5.
#include <string>
#include <utility>

struct App;

// Creates window 5 from FORM5 when it does not exist yet (controls, fixed toolbar, menu MENU2)
// and shows it; an existing window is only shown.
void OPENIMAGEWINDOW(App& app);

// Steps through ImageList by ViewerState::NavigationStep (0 when an image is opened, -1 and 1
// from the toolbar), wrapping at both ends, and shows the image reached. After the shown file
// was deleted the step is taken as 0. Creates the window when needed.
void SHOWIMAGE(App& app);

// Shows the image whose entry is in ViewerState::CurrentEntry at its own size, or fitted as F
// fits it where its window would not fit the work area. A file that
// cannot be loaded is reported ("画像形式の不一致") and the previous picture stays.
void SHOWCURRENT(App& app);

// SHOWCURRENT at the picture's own size, even where it is larger than the work area (原寸).
void SHOWOWNSIZE(App& app);
// SHOWCURRENT without the message: false when the file cannot be loaded.
bool SHOWCURRENTQUIETLY(App& app);

// The file the program was started with, shown alone before its folder is read: false, without
// a message, when it cannot be shown.
bool SHOWFILEQUIETLY(App& app, const std::string& path);
// The picture on screen becomes entry `index` of ImageList without being read again: stepping
// goes on from there. The window comes to the front.
void JOINLIST(App& app, int index);

// Lays out and draws the loaded image again at the shown width and height.
void REDISPLAY(App& app);

// Sizes window 5 around the shown image and computes the draw position X0, Y0.
void FITWINDOW(App& app);

// The draw position of a picture of the shown size in a client area: centred below the 30-pixel
// toolbar strip, never left of 0 or above the strip.
std::pair<int, int> drawPosition(int clientWidth, int clientHeight, int shownWidth,
                                 int shownHeight);

// Draws the state-dependent toolbar buttons and sets the menu states.
void TOOLSTATE(App& app);

// Copies the picture in slot 5 to the window at the repaint state; clears RedrawPending.
void REPAINTIMAGE(App& app);

// Moves the part seen of a picture larger than the window by dx, dy pixels, kept within the
// picture; false when it stays where it is.
bool panBy(App& app, int dx, int dy);
// The same, drawn: the scroll keys.
void IMAGEPAN(App& app, int dx, int dy);
// Every pass of the main loop, with the left button's state: a drag with the left button, begun
// on the picture, pans it.
void IMAGEDRAG(App& app, bool leftDown);

// What closing the window must release besides its controls and slots 0 and 5: the tip box
// state and the window's picture bitmap 65.
void releaseImageWindow(App& app);

// True when window 5 exists.
bool imageWindowExists(const App& app);
