#pragma once
// The tool bars of the thumbnail window (PICTURE1 across the top in the thumbnail view, PICTURE10
// at the left in the information view): drawing, the button under the pointer, the button looks,
// the tips, the loops that keep control while the pointer rests on a button, and the marked
// state of the move, copy and delete commands.
#include "ui/Types.h"

#include <string>

struct App;

namespace thumbs {

// How long one poll of a waiting loop sleeps when nothing happens (the pointer wakes it).
inline constexpr int kPollMs = 10;

// The pointer in client coordinates of the thumbnail window.
ui::Point clientCursor(App& app);

// Enter is down while EDIT1, EDIT2, EDIT3 or EDIT7 has the keyboard focus.
bool enterInBoxes(App& app);

// Paces the polls of a loop that keeps control without delivering events. The toolkit's wait
// ends at once while an event is queued for the main loop (the canvas's resizes queue some), so
// then a poll sleeps instead of spinning. After a second the waits grow a little, so that a
// resting pointer costs next to nothing (a window-system event still ends a wait at once).
class RestPoll {
public:
    void operator()(App& app);

private:
    int polls_ = 0;
};

// Waits until neither mouse button is down.
void waitButtonsUp(App& app);

// The tip box PICTURE8 with text at client position (x, y) of the thumbnail window.
void showTipBox(App& app, const std::string& text, int x, int y);

} // namespace thumbs

// Button 0 .. 11 of the thumbnail tool bar at client position (x, y), or -1 (outside the icon
// row, between the groups, or in the 4-pixel gap between two icons).
int thumbButtonAt(int x, int y);
// Button 0 .. 10 of the information tool bar at (x, y), or -1.
int infoButtonAt(int x, int y);
// Top-left of a button's icon.
ui::Point thumbButtonIcon(int button);
ui::Point infoButtonIcon(int button);

// The button under the pointer: -1 unless the pointer is on PICTURE1 (PICTURE10).
int THUMBTOOLBARHIT(App& app);
int INFOTOOLBARHIT(App& app);

// Whether a button of the current view's tool bar may be pressed now. The loops give a usable
// button its raised frame, except the click-to-open button while the option is on (its icon
// looks pressed then).
bool BUTTONUSABLE(App& app, int button);

// Tips: the status-line texts of the thumbnail tool bar and the box texts of the information
// tool bar (the click-to-open tip names the current state).
std::string thumbTip(App& app, int button);
std::string infoTip(App& app, int button);
// "クリック後、原画像を表示する。" or "...しない。", shown after the option was switched.
std::string clickSwitchedTip(App& app);

// Tip, frames and presses while the pointer rests on one button of PICTURE1 (PICTURE10); each
// returns when the pointer has left the button.
void THUMBTOOLBAR(App& app);
void INFOTOOLBAR(App& app);

// Draws the tool bar of the current ViewMode (PICTURE1 across the top, or PICTURE10 at the left)
// and places the boxes; a view switch starts at the first page (CurrentIndex 0).
void FORM3TOOLBAR(App& app);

// Marks the entry at HoverIndex, then MARKEDSTATE.
void MARKENTRY(App& app);

// Move, copy and delete enabled: f3m21 to f3m23 and the normal copy and delete icons.
void MARKEDSTATE(App& app);

// Move, copy and delete disabled: f3m21 to f3m23 and the greyed copy and delete icons.
void NOTHINGMARKED(App& app);
