#pragma once
// Page layout of the thumbnail view, window size and place, the page header and the page icons.
#include "ui/Types.h"

struct App;

namespace thumbs {
// Where a picture of w x h goes in a cell of cellW x cellH with its proportions kept: the
// largest size that fits (each side at least 1 pixel), centred, relative to the cell. A picture
// of no size takes the whole cell.
ui::Rect fitInCell(int w, int h, int cellW, int cellH);
} // namespace thumbs

// Name font, cell and gap sizes, columns, rows, entries per page, page count, the page of
// CurrentIndex, and the page rectangle's size.
void LAYOUT(App& app);

// Outer window size for the thumbnail view from AreaWidth/AreaHeight and CellHeight.
void THUMBWINDOWSIZE(App& app);

// Margins, origin and grid ends of the page in the window.
void PLACEPAGE(App& app);

// Centres the window once per display and shows it.
void CENTREWINDOW(App& app);

// Window size and title, page box, marks cleared, hover strips (slots 10, 11), erasers (bitmaps
// 60 to 64), window background, nothing marked. The title counts "画像数" in the thumbnail view
// and "画像ファイル数" in the information view.
void PAGEHEADER(App& app);

// Page-navigation menu items and icons for PageNumber.
void PAGEICONS(App& app);

// Entries on the page PageNumber.
int ENTRIESONPAGE(const App& app);
