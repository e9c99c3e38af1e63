#pragma once
// What the buttons of the thumbnail window's tool bars do: open, page save and print, copy and
// delete of the marked files, the view switch, click-to-open, paging, enlarging and shrinking the
// thumbnails, and the display-method menu popup2.
struct App;

// The action of a button of the thumbnail tool bar (0 .. 11) / the information tool bar (0 .. 10).
void THUMBBUTTON(App& app, int button);
void INFOBUTTON(App& app, int button);

// One enlarging step of a thumbnail side: 10 % below 200 pixels, else 5 %, at least one pixel
// more, at most limit. One shrinking step: 10 % or 5 % less, at least 1.
int enlargeSide(int side, int limit);
int shrinkSide(int side);

// Buttons 9 and 10 of the thumbnail view: both sides one step larger (the drawing area grows
// with them) or smaller, then the page with its new layout.
void ENLARGE(App& app);
void SHRINK(App& app);

// View switches (commands 37 and 38, button 5): the tool bar of the view, then its first page.
void VIEWTHUMBS(App& app);
void VIEWINFO(App& app);

// The menu popup2 (MENU4) at (296, 30) of the window: one-page fit or the drawing-area dialog.
void POPUP2(App& app);
