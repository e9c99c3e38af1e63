#pragma once
// Pointer tracking on the thumbnails: the entry under the pointer, its summary in the status
// line, the raised hover frame, the sunken mark frame, and clicks.
#include "thumbs/ThumbState.h"

#include <string>

struct App;
struct ImageEntry;

// HoverResult (-2 off the window, -1 on no entry, else the column), HoverIndex and the cell
// rectangle of the entry under the pointer.
void THUMBHIT(App& app);

// One pass of the pointer over the thumbnail view: keeps control while the pointer rests on an
// entry and nothing else happens, then acts on a click.
void THUMBHOVER(App& app);

// The raised frame around the last hovered cell, over saved strips of the window (slots 10, 11).
void HOVERFRAME(App& app);
void HOVERERASE(App& app);

// The sunken frame around the hover cell (then waits for both buttons to be up), and its removal.
void MARKFRAME(App& app);
void MARKERASE(App& app);

// The entry at HoverIndex is unmarked; with nothing marked any more the commands are disabled.
void UNMARK(App& app);

namespace thumbs {
// The edges of a cell (its picture and label): left, top, right and bottom pixel.
struct CellEdges {
    int left, top, right, bottom;
};
// The raised frame 5 and 6 pixels around a cell, and the removal of a frame there in the page
// colour.
void drawRaisedFrame(App& app, CellEdges cell);
void erasePageFrame(App& app, CellEdges cell);

// Whether the mark of a right click goes again once its menu is over: a dismissed menu always
// unmarks; a choice for the entry alone (open, rename, information) takes back only a mark that
// the right click itself made, so that a later delete acts on what the user marked.
bool rightClickMarkGoes(PopupOutcome outcome, bool markedBefore);
} // namespace thumbs

// "jpg／640x480／123KB／2005年3月7日／24ﾋﾞｯﾄ".
std::string INFOLINE(const ImageEntry& e);
