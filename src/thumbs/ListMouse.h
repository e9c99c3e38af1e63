#pragma once
// The pointer over the rows of the information list: the hover band, the comment tip, the
// preview on PICTURE11, selection by click and the context menu.
#include <cstdint>
#include <string>
#include <vector>

struct App;

// ListRow (-2 off the window, -1 on no row, else the row 0 .. 19) and HoverIndex of the pointer.
void LISTHIT(App& app);

// The band across a row (from x 122 to 1500, 18 pixels high) in a colour code, combined with the
// window by exclusive-or: drawing it twice restores the row.
void LISTBAND(App& app, int row, std::uint8_t code);

// A comment cut into lines of `length` characters (the last one shorter).
std::vector<std::string> commentPieces(const std::string& comment, std::size_t length = 20);

// The comment tip of a row in the box PICTURE8, when the pointer at client x is over the comment
// column and the row has one; rows 10 to 19 open it upwards. Otherwise the box is hidden.
void COMMENTTIP(App& app, int x, int row, const std::string& comment);

// The file of ImageList entry i scaled to 80 x 70 at (6, 68) of PICTURE11; nothing when it does
// not decode.
void LISTPREVIEW(App& app, int i);

// One pass of the pointer over the list: keeps control while it moves from row to row and
// nothing else happens, then acts on a click (left: select and open, or deselect; right: the
// context menu).
void LISTLOOP(App& app);
