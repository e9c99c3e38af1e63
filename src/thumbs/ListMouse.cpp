/*
 * Follows the pointer over the information list: the row under it gets a yellow band, a comment
 * tip and a preview until the pointer leaves, a button goes down or an event waits. LISTLOOP
 * drives this, and LISTHIT reports the place through ListRow and HoverIndex in ThumbState. Bands
 * are drawn by exclusive-or, so one comes off only by the same call with the same row and colour.
 * That is why the hover band goes before a click may change the mark.
 */
#include "thumbs/ListMouse.h"

#include "core/App.h"
#include "imaging/Load.h"
#include "imaging/Scaling.h"
#include "info/CommentStore.h"
#include "platform/Error.h"
#include "thumbs/KeyCursor.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbHover.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <algorithm>

namespace {

// The same values as in InfoPage.cpp, which draws the rows; if they differ, bands and clicks miss
// their rows.
constexpr int kFirstRowTop = 20;
constexpr int kRowPitch = 18;
constexpr int kCommentX = 696;
constexpr std::uint8_t kHoverCode = 13; // yellow
constexpr std::uint8_t kSelectCode = 5; // red

int rowTop(int row) {
    return kFirstRowTop + kRowPitch * row;
}

bool selected(App& app, int i) {
    return app.folders.ImageList[std::size_t(i)].mark == 1;
}

// Length of the UTF-8 sequence starting with byte c; a stray byte counts as one character.
std::size_t sequenceLength(unsigned char c) {
    // 0xE3 starts a sequence of 3 bytes. A continuation byte such as 0x8F, or 0xF8 and above,
    // counts as 1, so the scan always moves on.
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

void commitRename(App& app) {
    if (app.fileops.RenameOpen && app.thumbs.RenameCommit)
        app.thumbs.RenameCommit(app);
}

bool buttonDown(App& app, ui::MouseButton b) {
    return app.tk.mouseDownIn(thumbs::thumbWindow(app), b);
}

std::string commentOf(App& app, int i) {
    const ImageEntry& e = app.folders.ImageList[std::size_t(i)];
    return COMMENTLOAD(app, e.folder + e.fileName);
}

// Step 3 of the loop: waits while the pointer stays on the row; the click seen, if any.
int restOnRow(App& app, int row, const std::string& comment, bool& interrupted) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    interrupted = false;
    thumbs::RestPoll rest;
    for (;;) {
        // Checked before the buttons, so that waiting events and Enter in the boxes go first; the
        // flag tells LISTLOOP to return instead of starting on another row.
        if (thumbs::enterInBoxes(app) || tk.eventPending()) {
            interrupted = true;
            return 0;
        }
        if (buttonDown(app, ui::MouseButton::Left))
            return 1;
        if (buttonDown(app, ui::MouseButton::Right))
            return 2;
        // Tried again while the tip is hidden, so it appears once the pointer reaches the comment
        // column. Once visible it stays until the row is left.
        if (!tk.isVisible(thumbs::pictureBox(app, 8)))
            COMMENTTIP(app, thumbs::clientCursor(app).x, row, comment);
        // Overwrites HoverIndex as well as ListRow, which is why LISTLOOP keeps its own copies.
        LISTHIT(app);
        if (t.ListRow != row)
            return 0;
        rest(app);
    }
}

void leftClick(App& app, int row, int i) {
    if (!selected(app, i)) {
        LISTBAND(app, row, kSelectCode);
        MARKENTRY(app);
        if (app.tk.menuChecked(thumbs::thumbWindow(app), "f3m33"))
            SHOWENTRY(app, i);
        return;
    }
    // UNMARK works on HoverIndex, which LISTLOOP has set back to this row's entry. The second red
    // band then cancels the one drawn when the row was marked.
    UNMARK(app);
    LISTBAND(app, row, kSelectCode);
    thumbs::waitButtonsUp(app);
}

void rightClick(App& app, int row, int i) {
    ThumbState& t = app.thumbs;
    // Remembered because the entry is marked for the popup in either case; afterwards it helps
    // decide whether the mark goes again.
    const bool markedBefore = selected(app, i);
    if (!markedBefore)
        LISTBAND(app, row, kSelectCode);
    MARKENTRY(app);
    const PopupOutcome outcome = t.PopupThumb ? t.PopupThumb(app) : PopupOutcome::Dismissed;
    // The popup's command may have closed the window, so this is asked before anything more is
    // drawn.
    if (!thumbs::thumbWindowExists(app) || !thumbs::rightClickMarkGoes(outcome, markedBefore))
        return;
    t.HoverIndex = i;
    UNMARK(app);
    LISTBAND(app, row, kSelectCode);
    thumbs::waitButtonsUp(app);
}

} // namespace

void LISTHIT(App& app) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    // -2 means the pointer is not over the window, -1 over it but on no row, and 0 or more is the
    // row.
    t.ListRow = -2;
    const ui::Handle window = thumbs::thumbWindow(app);
    if (window == 0 || tk.windowFromPoint(tk.cursorPos()) != window)
        return;
    const ui::Point p = thumbs::clientCursor(app);
    if (p.x < 0 || p.x > 2200 || p.y < 0 || p.y > 2200)
        return;
    // y = 57 gives 37 / 18 = row 2. Division rounds towards zero, so y = 5 in the title strip also
    // gives row 0, and only the test for y >= 20 below rules it out.
    const int r = (p.y - kFirstRowTop) / kRowPitch;
    t.HoverIndex = (int(t.PageNumber) - 1) * t.PerPage + r;
    // The index test rules out the empty places below a short last page.
    const bool onRow = p.x >= 96 && p.x <= 2000 && p.y >= 20 && p.y <= 379 && t.HoverIndex >= 0 &&
                       t.HoverIndex <= app.folders.ImageCount - 1;
    t.ListRow = onRow ? r : -1;
}

void LISTBAND(App& app, int row, std::uint8_t code) {
    const int y0 = rowTop(row);
    // Row 2 runs from 56 to 73, and row 3 starts at 74, so neighbouring bands do not overlap.
    app.tk.fillRect(thumbs::thumbWindow(app), {122, y0}, {1500, y0 + 17}, ui::colourOfCode(code),
                    ui::DrawMode::Xor);
}

std::vector<std::string> commentPieces(const std::string& comment, std::size_t length) {
    std::vector<std::string> pieces;
    std::size_t start = 0, count = 0, i = 0;
    while (i < comment.size()) {
        // Steps by whole characters so that no piece splits one; the minimum keeps a sequence cut
        // off at the end within the string.
        i = std::min(comment.size(), i + sequenceLength(static_cast<unsigned char>(comment[i])));
        // With 25 characters and a length of 10 the pieces have 10, 10 and 5. A length of 0 is
        // never reached, and the comment stays in one piece.
        if (++count == length) {
            pieces.push_back(comment.substr(start, i - start));
            start = i;
            count = 0;
        }
    }
    if (start < comment.size())
        pieces.push_back(comment.substr(start));
    return pieces;
}

void COMMENTTIP(App& app, int x, int row, const std::string& comment) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle tip = thumbs::pictureBox(app, 8);
    if (tip == 0 || !tk.exists(tip))
        return;
    if (x < kCommentX || comment.empty()) {
        tk.hide(tip);
        return;
    }
    const std::vector<std::string> pieces = commentPieces(comment);
    std::vector<int> lineTops;
    int y = 4, widest = 0;
    for (const std::string& piece : pieces) {
        lineTops.push_back(y);
        widest = std::max(widest, tk.textWidth(tip, piece));
        y += tk.textHeight(tip, piece) + 2;
    }
    const int width = widest + 8, height = y + 4;
    const int y0 = rowTop(row);
    // From row 10 on the tip opens upwards, to stay clear of the list's end. For row 12, with its
    // top at 236, and a height of 36, it starts at 192 and ends at 231, above the row.
    const int top = row >= 10 ? y0 + 8 - height - 16 : y0 + 8;
    tk.setOuterSize(tip, width + 3, height + 3);
    // The outer width is width + 3, so the right edge is always 689, just left of the comment
    // column at 696.
    tk.move(tip, 686 - width, top);
    tk.clear(tip);
    for (std::size_t k = 0; k < pieces.size(); ++k)
        tk.drawText(tip, 4, lineTops[k], pieces[k], 0x000000);
    tk.drawRect(tip, {0, 0}, {width + 2, height + 2}, 0x000000);
    tk.show(tip);
}

void LISTPREVIEW(App& app, int i) {
    ImagingState& im = app.imaging;
    const ImageEntry& e = app.folders.ImageList[std::size_t(i)];
    im.Load.SourceFileName = e.folder + e.fileName;
    im.Load.LoadPurpose = 1;
    im.Load.LoadFailed = 0;
    try {
        imaging::LOADBYNAME(app);
    } catch (const platform::PlatformError&) {
        im.Load.LoadFailed = 1; // gone or unreadable since the list was drawn: no preview
    }
    if (im.Load.LoadFailed != 0)
        return;
    // Set only after the load, which runs with purpose 1.
    im.Load.LoadPurpose = 4;
    imaging::DrawGlobals& d = im.Draw;
    d.TargetWindow = thumbs::pictureBox(app, 11);
    d.TargetWidth = 80;
    d.TargetHeight = 70;
    d.DrawX = 6;
    d.DrawY = 68;
    d.SourceSlot = 2;
    d.DestSlot = 3;
    d.NewImage = 0;
    imaging::VIEWDRAW(app);
}

void LISTLOOP(App& app) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    LISTHIT(app);
    if (t.ListRow == -2)
        return;
    // Beside the rows a click does nothing but finish an open rename.
    if (t.ListRow == -1) {
        if (app.fileops.RenameOpen &&
            (buttonDown(app, ui::MouseButton::Left) || buttonDown(app, ui::MouseButton::Right)))
            commitRename(app);
        return;
    }
    for (;;) {
        const int row = t.ListRow, i = t.HoverIndex;
        // Marked rows and the key cursor's row have a band of their own and get no yellow one. The
        // test is repeated after the wait and must give the same answer, or a band would be left
        // behind.
        if (!selected(app, i) && !thumbs::keyCursorOn(app, i))
            LISTBAND(app, row, kHoverCode);
        const std::string comment = commentOf(app, i);
        COMMENTTIP(app, thumbs::clientCursor(app).x, row, comment);
        LISTPREVIEW(app, i);
        bool interrupted = false;
        t.ListClick = restOnRow(app, row, comment, interrupted);
        if (!selected(app, i) && !thumbs::keyCursorOn(app, i))
            LISTBAND(app, row, kHoverCode);
        tk.hide(thumbs::pictureBox(app, 8));
        tk.clear(thumbs::pictureBox(app, 11));
        if (t.ListClick == 0) {
            // The pointer went straight to another row, and ListRow and HoverIndex already name
            // it.
            if (!interrupted && t.ListRow >= 0)
                continue;
            return;
        }
        thumbs::waitButtonsUp(app);
        // An open rename is finished before the click takes effect. HoverIndex is then set back to
        // the clicked entry, which the mark routines use.
        commitRename(app);
        t.HoverIndex = i;
        if (t.ListClick == 1)
            leftClick(app, row, i);
        else
            rightClick(app, row, i);
        return;
    }
}
