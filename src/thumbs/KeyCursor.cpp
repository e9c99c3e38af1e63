/*
 * Carries out the key commands of the thumbnail window on one entry, the cursor, kept as KeyIndex
 * and KeyShown in ThumbState. THUMBKEY picks the action; moveCursor finds the target and either
 * redraws the cursor in place or turns the page, whose drawing then calls placeKeyCursor. Marking
 * borrows the pointer's hover routines, so HoverIndex and the cell's edges are set to the cursor's
 * entry first. In ViewMode 1 the entries are rows with exclusive-or bands, otherwise thumbnails
 * with frames.
 */
#include "thumbs/KeyCursor.h"

#include "core/App.h"
#include "thumbs/ListMouse.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbHover.h"
#include "thumbs/ThumbLayout.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "ui/Toolkit.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kHoverCode = 13; // yellow, as the pointer's band
constexpr std::uint8_t kSelectCode = 5; // red

int firstOnPage(const ThumbState& t) {
    // PageNumber counts from 1: page 3 at 20 a page starts at index 40.
    return (int(t.PageNumber) - 1) * t.PerPage;
}

bool onPage(const App& app, int i) {
    const int first = firstOnPage(app.thumbs);
    // The last page may be short: with 45 entries page 3 ends at 44, not 59.
    return i >= first && i < std::min(first + app.thumbs.PerPage, app.folders.ImageCount);
}

// The cell of entry i of the page shown, placed as the page lays its cells out.
thumbs::CellEdges cellOf(const App& app, int i) {
    const ThumbState& t = app.thumbs;
    // With 4 columns the sixth entry of the page has k = 5, so column 1 and row 1, both from 0.
    // The edges are inclusive, hence the -1 at right and bottom.
    const int k = i - firstOnPage(t);
    const int left = t.OriginX + (k % t.Columns) * (t.ThumbWidth + t.GapX);
    const int top = t.OriginY + (k / t.Columns) * (t.CellHeight + t.GapY);
    return {left, top, left + t.ThumbWidth - 1, top + t.CellHeight - 1};
}

bool marked(const App& app, int i) {
    return app.folders.ImageList[std::size_t(i)].mark == 1;
}

// The cursor's look on or off its entry. The band of a row is combined by exclusive-or, so the
// same call takes it off again.
void showCursor(App& app, bool on) {
    const ThumbState& t = app.thumbs;
    const int i = t.KeyIndex;
    // A row's band ignores "on", so calls must come in pairs; two calls to show it would remove
    // it. It also goes on marked rows, where it combines with the red band and comes off again
    // without harming it.
    if (t.ViewMode == 1) {
        LISTBAND(app, i - firstOnPage(t), kHoverCode);
        return;
    }
    if (marked(app, i))
        return;
    if (on) {
        thumbs::drawRaisedFrame(app, cellOf(app, i));
        app.tk.setText(thumbs::editBox(app, 4), INFOLINE(app.folders.ImageList[std::size_t(i)]));
    } else {
        thumbs::erasePageFrame(app, cellOf(app, i));
    }
}

// The hover routines mark and unmark the entry at HoverIndex, in its cell.
void hoverOnCursor(App& app) {
    ThumbState& t = app.thumbs;
    t.HoverIndex = t.KeyIndex;
    const thumbs::CellEdges cell = cellOf(app, t.KeyIndex);
    t.CellLeft = cell.left;
    t.CellTop = cell.top;
    t.CellRight = cell.right;
    t.CellBottom = cell.bottom;
}

void moveCursor(App& app, thumbs::CursorStep step) {
    ThumbState& t = app.thumbs;
    const int count = app.folders.ImageCount;
    if (count == 0)
        return;
    // Deleting files can leave KeyIndex past the end. An unseen cursor moves too: the first Right
    // from index 0 shows entry 1.
    const int from = std::clamp(t.KeyIndex, 0, count - 1);
    const int to = thumbs::cursorTarget(from, step, t.ViewMode == 1 ? 1 : t.Columns, count);
    // Must run while KeyIndex is still the old entry, since showCursor draws at KeyIndex.
    if (t.KeyShown && onPage(app, t.KeyIndex))
        showCursor(app, false);
    t.KeyIndex = to;
    t.KeyShown = true;
    if (onPage(app, to)) {
        showCursor(app, true);
        return;
    }
    // Both cursor fields are already set here, because placeKeyCursor reads them while the new
    // page is drawn; with the old index it would hide the cursor. At 20 a page, target 40 gives
    // page 3.
    t.PageNumber = float(to / t.PerPage + 1);
    SHOWCURRENTPAGE(app); // draws the cursor on its new page
}

bool cursorUsable(const App& app) {
    return app.thumbs.KeyShown && onPage(app, app.thumbs.KeyIndex);
}

void toggleMark(App& app) {
    ThumbState& t = app.thumbs;
    const int i = t.KeyIndex;
    const bool list = t.ViewMode == 1;
    hoverOnCursor(app);
    // The same call puts the red band on and takes it off, so it serves both branches below.
    if (list)
        LISTBAND(app, i - firstOnPage(t), kSelectCode);
    if (app.folders.ImageList[std::size_t(i)].mark != 0) {
        UNMARK(app);
        if (!list)
            showCursor(app, true);
        return;
    }
    MARKENTRY(app);
    if (!list)
        MARKFRAME(app);
}

// With nothing marked, the cursor's file is marked for the delete command and unmarked again
// when the user keeps it.
void deleteFiles(App& app) {
    ThumbState& t = app.thumbs;
    if (!t.DeleteMarked)
        return;
    const FolderState& f = app.folders;
    const auto begin = f.ImageList.begin(), end = begin + f.ImageCount;
    if (std::any_of(begin, end, [](const ImageEntry& e) { return e.mark == 1; })) {
        t.DeleteMarked(app);
        return;
    }
    if (!cursorUsable(app))
        return;
    // Copied before the delete, after which the same index may hold another file.
    const std::string path =
        f.ImageList[std::size_t(t.KeyIndex)].folder + f.ImageList[std::size_t(t.KeyIndex)].fileName;
    toggleMark(app);
    t.DeleteMarked(app);
    // The command may have closed the window or changed the list. The mark is taken back only if
    // the cursor's entry is still marked and is still the same file.
    if (!thumbs::thumbWindowExists(app) || !cursorUsable(app) || !marked(app, t.KeyIndex))
        return;
    const ImageEntry& e = f.ImageList[std::size_t(t.KeyIndex)];
    if (e.folder + e.fileName == path)
        toggleMark(app);
}

} // namespace

int thumbs::cursorTarget(int from, CursorStep step, int columns, int count) {
    // Needs at least one entry and one column. With 4 columns and 10 entries, Down from 7 finds no
    // entry 11 but a lower row, and goes to 9; Down from 8, already in the last row, stays, as
    // does Up from 2.
    const int last = count - 1;
    switch (step) {
    case CursorStep::Left:
        return std::max(from - 1, 0);
    case CursorStep::Right:
        return std::min(from + 1, last);
    case CursorStep::Up:
        return from - columns >= 0 ? from - columns : from;
    case CursorStep::Down:
        if (from + columns <= last)
            return from + columns;
        return last / columns > from / columns ? last : from;
    }
    return from;
}

bool thumbs::keyCursorOn(const App& app, int i) {
    return app.thumbs.KeyShown && app.thumbs.KeyIndex == i;
}

void thumbs::placeKeyCursor(App& app) {
    ThumbState& t = app.thumbs;
    const int count = app.folders.ImageCount;
    if (count == 0)
        return;
    t.KeyIndex = std::min(t.KeyIndex, count - 1); // its file and those after it deleted
    if (!onPage(app, t.KeyIndex)) {
        t.KeyIndex = firstOnPage(t);
        t.KeyShown = false;
    } else if (t.KeyShown) {
        // Counts on a freshly drawn page: on a row that still had its band this would remove it.
        showCursor(app, true);
    }
}

void thumbs::keepKeyFrame(App& app) {
    const ThumbState& t = app.thumbs;
    // Thumbnails only; a row's bands come off by exclusive-or and leave the cursor's band intact.
    if (thumbWindowExists(app) && t.ViewMode == 0 && cursorUsable(app) && !marked(app, t.KeyIndex))
        drawRaisedFrame(app, cellOf(app, t.KeyIndex));
}

void THUMBKEY(App& app, int code) {
    if (!thumbs::thumbWindowExists(app))
        return;
    using thumbs::CursorStep;
    switch (code) {
    case CmdCursorLeft:
    case CmdCursorRight:
    case CmdCursorUp:
    case CmdCursorDown: {
        // Indexed by the distance from CmdCursorLeft, so the order must follow the command codes:
        // 122 gives steps[2], Up.
        constexpr CursorStep steps[] = {CursorStep::Left, CursorStep::Right, CursorStep::Up,
                                        CursorStep::Down};
        moveCursor(app, steps[code - CmdCursorLeft]);
        break;
    }
    case CmdCursorOpen:
        if (cursorUsable(app))
            SHOWENTRY(app, app.thumbs.KeyIndex);
        break;
    case CmdCursorMark:
        if (cursorUsable(app))
            toggleMark(app);
        break;
    case CmdCursorDelete:
        deleteFiles(app);
        break;
    default:
        break;
    }
}
