#pragma once
// The thumbnail window FORM3: creation, showing a folder, showing and turning pages, and the
// empty-folder message. The window and its controls are kept in the core's window tables.
#include "ui/Types.h"

#include <string_view>

struct App;

namespace thumbs {

// The window and its controls by the core's table numbers (0 while the window does not exist).
ui::Handle thumbWindow(App& app);
bool thumbWindowExists(App& app);
ui::Handle editBox(App& app, int number);    // 1..4, 7
ui::Handle pictureBox(App& app, int number); // 1, 8, 10, 11

// The page colour of the current view: BackColour or InfoBackColour.
ui::ColorRef pageColour(App& app);

// The status line shows the product title again unless it already does.
void statusReset(App& app);

// The window's kept drawing context, released and taken anew once a page has been drawn.
void renewWindowDc(App& app);

} // namespace thumbs

// Creates FORM3 with its pens, palettes, fonts, control sizes, MENU1 and the tool bar; nothing
// when the window exists.
void THUMBWINDOW(App& app);

// Opens the window for the folder FolderIndex: scan, sort, first page of the current view.
void SHOWFOLDER(App& app);

// New layout and the current page of the thumbnail view.
void SHOWPAGE(App& app);

// The page PageNumber again in the current view, without a new layout.
void SHOWCURRENTPAGE(App& app);

// Page navigation (commands 41 to 44): first, previous, next, last page; the previous and next
// commands do nothing where they would leave the pages.
void PAGEFIRST(App& app);
void PAGEPREVIOUS(App& app);
void PAGENEXT(App& app);
void PAGELAST(App& app);

// "このフォルダには表示する" + noun + "がありません。" titled CurrentFolder, then the window
// closes.
void EMPTYFOLDER(App& app, std::string_view noun);

// Deletes the five pens the window made (its close releases them).
void RELEASETHUMBPENS(App& app);
