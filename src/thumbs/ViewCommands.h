#pragma once
// Commands of the thumbnail window that work on the whole list or page: marking and unmarking
// the page, the page colour, the click-to-open option and the sort. (The page image goes to the
// clipboard through CLIPCOPY of slot 4 for window 3, viewer/ViewCommands.h.)
struct App;

// Marks every unmarked entry of the page shown (entries kept by a move, mark 2, stay as they are)
// and enables moving, copying and deleting.
void SELECTALL(App& app);

// Unmarks every marked entry of the page shown (mark 2 stays) and disables moving, copying and
// deleting.
void DESELECTALL(App& app);

// The colour dialog for the page colour of the current view; the page is drawn again on it.
void PAGECOLOUR(App& app);

// Switches the click-to-open option (f3m33) and its tool-bar icons.
void CLICKTOGGLE(App& app);

// Switches the thumbnails between filling their cells and keeping their own proportions (f3m38),
// remembered in the settings; a thumbnail page is drawn again.
void PROPORTIONTOGGLE(App& app);

namespace thumbs {
// The remembered proportions option, taken by a new thumbnail window and its menu.
void takeProportionSetting(App& app);
} // namespace thumbs

// Sorts ImageList by the key and direction checked in the SORT menu of the thumbnail window, in
// the order of a selection sort (sortEntries).
void SORTLIST(App& app);
