#pragma once
// The common view commands as the image window uses them: reading its picture back, copying a
// window's picture to the clipboard, and its background colour.
struct App;

// Reads all rows of slot 5's off-screen bitmap (the picture as shown) into slot 5's pixel
// string, laid out by slot 5's description; biSizeImage becomes the computed size.
void SNAPSHOT5(App& app);

// Gives slot s's pixel string back (it keeps 100 bytes).
void releasePixelString(App& app, int s);

// Puts slot s's picture on the clipboard for window w (slot 5 and window 5 for the image
// window, slot 4 and window 3 for the thumbnail window's page capture).
void CLIPCOPY(App& app, int s, int w);

// Command 70: the colour dialog, then the picture again on the chosen background.
void IMAGECOLOUR(App& app);
