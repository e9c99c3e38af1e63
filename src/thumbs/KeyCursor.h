#pragma once
// The keyboard cursor of the thumbnail window: the arrow keys move it from thumbnail to
// thumbnail (in the information view from row to row), turning the page where it leaves one;
// Enter opens its picture, Space marks or unmarks it, Delete deletes the marked files or, with
// none marked, its file. It is drawn as the pointer's hover is: the raised frame (not on a
// marked thumbnail, whose sunken frame stays), or the hover band of a row.
struct App;

namespace thumbs {

enum class CursorStep { Left, Right, Up, Down };

// The index the cursor goes to from `from` in a list of `count` entries laid out `columns`
// across (the pages follow each other row after row). Left and Right go one entry on, within
// the list; Up and Down one row, and Down from above a short last row to the list's last entry.
int cursorTarget(int from, CursorStep step, int columns, int count);

// Whether the cursor is shown on ImageList entry i.
bool keyCursorOn(const App& app, int i);

// After a page was drawn: a cursor on the page is drawn again; one elsewhere goes, unseen, to
// the page's first entry.
void placeKeyCursor(App& app);

// The cursor's raised frame again after a click on its thumbnail unmarked it (the mark's frame
// goes in the page colour, taking the cursor's with it).
void keepKeyFrame(App& app);

} // namespace thumbs

// The thumbnail window's keys: commands 120 to 123 move the cursor left, right, up and down,
// 124 opens its picture (Enter), 125 marks or unmarks it (Space), 126 deletes (Delete). Enter,
// Space and a delete of the cursor's own file act only once the arrow keys have shown it.
void THUMBKEY(App& app, int code);
