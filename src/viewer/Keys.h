#pragma once
// The image window's keys and wheel: the tool bar's stepping and zoom, the first and last
// picture of the list, the original size, and the fit of a large photo to the screen.
#include <utility>

struct App;

// Commands 71 to 78: previous, next, first and last picture; zoom in and out; the original size;
// the fit. Each does what its tool bar button does, and nothing where that button is greyed.
// With Shift, 71 and 72 (Left and Right) pan a picture larger than the window instead; 81 and
// 82 (Up and Down) pan it up and down.
void IMAGEKEY(App& app, int code);

// The largest size in the image's own proportions at which the picture with its margins (20
// pixels on every side) fits the maximum client area; each side within 1 .. 2500.
std::pair<int, int> fittedSize(int width, int height, int maxClientWidth, int maxClientHeight);

// The largest client area of the image window, as the screen's maximum client area is made but
// within the desktop's work area (panels left out).
std::pair<int, int> maxImageClient(App& app);

// A picture whose window at the shown size would not fit the work area is shown at the fitted
// size instead, as F shows it; the zoom goes on from there.
void fitLargePicture(App& app);

// "F": the fitted size, shown as a zoom of the tool bar's.
void FITSCREEN(App& app);
