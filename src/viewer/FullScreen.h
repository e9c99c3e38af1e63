#pragma once
// The image window's picture alone on the whole screen: fitted, on black, without frame, menu or
// toolbar. The image window stays as it is beneath and comes back unchanged.
#include "ui/Types.h"

struct App;

// Where a picture of w x h is drawn fitted into a screen of screenW x screenH: the largest size
// in its own proportions (at least 1 x 1), centred.
ui::Rect screenFit(int w, int h, int screenW, int screenH);

// F11 and the menu entry: into the full-screen view, or back to the window from it.
void FULLSCREEN(App& app);
void ENTERFULLSCREEN(App& app);
// Back to the window; a slide show ends with it.
void LEAVEFULLSCREEN(App& app);
bool fullScreenShown(const App& app);

// Steps through the folder from the view as the window's keys do (CmdKeyPrevious, CmdKeyNext,
// CmdKeyFirst, CmdKeyLast), but a picture that cannot be shown is passed over without the
// message, which the view would hide: the next one the same way comes up, and where none can,
// the picture stays.
void SCREENSTEP(App& app, int code);

// Draws the picture of the image window again where it changed since it was drawn (a step, a
// deletion, a turn); with `always` whatever it is.
void SCREENREDRAW(App& app, bool always = false);
