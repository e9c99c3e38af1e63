/*
 * Follows the pointer over the thumbnail page, frames the entry under it and carries out clicks.
 * THUMBHIT turns the pointer into an entry index and cell edges in ThumbState; THUMBHOVER copies
 * these to the Last fields, draws the frame and waits until the pointer leaves, a button goes down
 * or an event arrives. The Last fields then say which entry to restore or click, because polling
 * overwrites the Hover and Cell fields. Frames lie 5 and 6 pixels outside the cell, whose edges
 * are inclusive.
 */
#include "thumbs/ThumbHover.h"

#include "core/App.h"
#include "platform/Gdi.h"
#include "thumbs/InfoPage.h"
#include "thumbs/KeyCursor.h"
#include "thumbs/OpenFile.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <vector>

namespace {

bool onRemembered(const ThumbState& t) {
    // HoverResult is tested first because HoverIndex is also computed for gaps, and keeps an old
    // value when the pointer is off the window.
    return t.HoverResult >= 0 && t.HoverIndex == t.LastIndex;
}

bool enterInBox(App& app) {
    const ui::Handle focus = app.tk.focusNow();
    if (focus == 0)
        return false;
    for (int n : {1, 2, 3, 7})
        if (thumbs::editBox(app, n) == focus)
            return app.tk.keyDown(ui::vk::Return);
    return false;
}

bool buttonDown(App& app, ui::MouseButton b) {
    return app.tk.mouseDownIn(thumbs::thumbWindow(app), b);
}

void commitRename(App& app) {
    if (app.fileops.RenameOpen && app.thumbs.RenameCommit)
        app.thumbs.RenameCommit(app);
}

// Waits, polling, while the pointer rests on the remembered entry; the click seen, if any.
int waitOnEntry(App& app) {
    ThumbState& t = app.thumbs;
    thumbs::RestPoll rest;
    for (;;) {
        // Input for the rest of the program comes before the buttons: Return in one of the edit
        // boxes or any pending event ends the wait without a click.
        if (enterInBox(app) || app.tk.eventPending())
            return 0;
        if (buttonDown(app, ui::MouseButton::Left))
            return 1;
        if (buttonDown(app, ui::MouseButton::Right))
            return 2;
        // Refreshes the hover fields for the test below; the Last fields stay untouched.
        THUMBHIT(app);
        if (!onRemembered(t))
            return 0;
        rest(app);
    }
}

void rememberEntry(ThumbState& t) {
    t.LastIndex = t.HoverIndex;
    t.LastLeft = t.CellLeft;
    t.LastTop = t.CellTop;
    t.LastRight = t.CellRight;
    t.LastBottom = t.CellBottom;
}

void hoverOnRemembered(ThumbState& t) {
    t.HoverIndex = t.LastIndex;
    t.CellLeft = t.LastLeft;
    t.CellTop = t.LastTop;
    t.CellRight = t.LastRight;
    t.CellBottom = t.LastBottom;
}

void click(App& app, int kind) {
    ThumbState& t = app.thumbs;
    commitRename(app);
    // The last poll may have moved the hover fields elsewhere, while MARKFRAME, MARKENTRY and
    // UNMARK work on them.
    hoverOnRemembered(t);
    MARKFRAME(app);
    const ImageEntry& e = app.folders.ImageList[t.HoverIndex];
    if (kind == 1) {
        // A left click toggles: a marked entry only loses its mark, an unmarked one is marked and,
        // if the menu item is checked, shown.
        if (e.mark != 0) {
            UNMARK(app);
            return;
        }
        MARKENTRY(app);
        if (app.tk.menuChecked(thumbs::thumbWindow(app), "f3m33"))
            SHOWENTRY(app, t.HoverIndex);
        return;
    }
    // Must be read before MARKENTRY, since rightClickMarkGoes needs to know whether this click
    // brought the mark.
    const bool markedBefore = e.mark != 0;
    MARKENTRY(app);
    const PopupOutcome outcome = t.PopupThumb ? t.PopupThumb(app) : PopupOutcome::Dismissed;
    // The menu may have led to the window being closed, so its existence is tested before anything
    // more is drawn.
    if (!thumbs::thumbWindowExists(app) || !thumbs::rightClickMarkGoes(outcome, markedBefore))
        return;
    // Restored again because the hover fields may have changed while the menu was open.
    hoverOnRemembered(t);
    UNMARK(app);
}

void copyStrip(App& app, platform::Handle dst, int dx, int dy, int w, int h, platform::Handle src,
               int sx, int sy) {
    app.tk.gdi().bitBlt(dst, dx, dy, w, h, src, sx, sy, platform::SRCCOPY);
}

} // namespace

void THUMBHIT(App& app) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    // Stays -2 on each early return below; the index and cell fields then keep their old values.
    t.HoverResult = -2;
    const ui::Handle window = thumbs::thumbWindow(app);
    if (window == 0)
        return;
    const ui::Point p = tk.cursorPos();
    if (tk.windowFromPoint(p) != window)
        return;
    const ui::Rect outer = tk.outerRect(window);
    // The pointer is in screen coordinates; taking off the window's position, frame, caption and
    // menu gives client coordinates.
    const int x = p.x - outer.x - tk.frameWidth();
    const int y = p.y - outer.y - tk.frameHeight() - tk.captionHeight() - tk.menuHeight();
    if (x < 0 || x > 2200 || y < 0 || y > 2200)
        return;
    const int pitchX = t.ThumbWidth + t.GapX;
    const int pitchY = t.CellHeight + t.GapY;
    // With an origin of 20, cells 100 wide and gaps of 14, x = 150 gives column 1 with the edges
    // 134 to 233. Division truncates towards zero, so a pointer slightly left of the origin also
    // gives column 0; the test of x against OriginX below rejects it.
    const int c = (x - t.OriginX) / pitchX;
    const int r = (y - t.OriginY) / pitchY;
    t.CellLeft = pitchX * c + t.OriginX;
    t.CellTop = pitchY * r + t.OriginY;
    t.CellRight = t.CellLeft + t.ThumbWidth - 1;
    t.CellBottom = t.CellTop + t.CellHeight - 1;
    // On page 2 with 20 entries a page and 5 columns, row 1 and column 3 give 20 + 5 + 3 = 28.
    t.HoverIndex = (int(t.PageNumber) - 1) * t.PerPage + t.Columns * r + c;
    // The grid edges and the list bounds are not enough: the cell edges also exclude the gaps, so
    // x = 125 in the example above is on no entry.
    const bool onEntry = x >= t.OriginX && x <= t.GridRight && y >= t.OriginY &&
                         y <= t.GridBottom && t.HoverIndex >= 0 &&
                         t.HoverIndex <= app.folders.ImageCount - 1 && x >= t.CellLeft &&
                         x <= t.CellRight && y >= t.CellTop && y <= t.CellBottom;
    t.HoverResult = onEntry ? c : -1;
}

void THUMBHOVER(App& app) {
    ThumbState& t = app.thumbs;
    THUMBHIT(app);
    if (t.HoverResult == -2)
        return;
    if (t.HoverResult == -1) {
        thumbs::statusReset(app);
        // A press beside the entries ends an open rename by committing it.
        if (buttonDown(app, ui::MouseButton::Left) || buttonDown(app, ui::MouseButton::Right))
            commitRename(app);
        return;
    }
    rememberEntry(t);
    const ImageEntry& e = app.folders.ImageList[t.HoverIndex];
    app.tk.setText(thumbs::editBox(app, 4), INFOLINE(e));
    // An entry with mark 1 already has its mark frame; HOVERERASE skips it by the same test, so
    // the two stay in step.
    if (e.mark != 1)
        HOVERFRAME(app);
    t.ClickState = waitOnEntry(app);
    // The hover frame goes before the click is handled, so that the mark frame is drawn on a
    // restored background.
    HOVERERASE(app);
    if (t.ClickState != 0)
        click(app, t.ClickState);
    else
        thumbs::statusReset(app);
    thumbs::keepKeyFrame(app);
}

void HOVERFRAME(App& app) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    const imaging::SlotTables& s = app.imaging.Slots;
    const ui::Handle window = thumbs::thumbWindow(app);
    const platform::Handle dc = tk.getDC(window);
    // The background is saved before the frame covers it. Only the top and right strips are kept,
    // since HOVERERASE uses each twice. A cell 100 wide needs 112 pixels: 100 plus 6 on either
    // side.
    copyStrip(app, s.MemoryDC[10], 0, 0, t.ThumbWidth + 12, 2, dc, t.LastLeft - 6, t.LastTop - 6);
    copyStrip(app, s.MemoryDC[11], 0, 0, 2, t.CellHeight + 12, dc, t.LastRight + 5, t.LastTop - 6);
    tk.releaseDC(window, dc);
    thumbs::drawRaisedFrame(app, {t.LastLeft, t.LastTop, t.LastRight, t.LastBottom});
}

void thumbs::drawRaisedFrame(App& app, CellEdges cell) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    platform::Gdi& gdi = tk.gdi();
    const ui::Handle window = thumbs::thumbWindow(app);
    const platform::Handle dc = tk.getDC(window);
    const int l = cell.left, tp = cell.top, r = cell.right, b = cell.bottom;
    const struct {
        int pen;
        std::vector<platform::Point> points;
    } lines[] = {
        {ThumbState::PenWhite, {{r + 6, tp - 6}, {l - 6, tp - 6}, {l - 6, b + 6}}},
        {ThumbState::PenLightGrey, {{r + 5, tp - 5}, {l - 5, tp - 5}, {l - 5, b + 5}}},
        {ThumbState::PenBlack, {{r + 6, tp - 6}, {r + 6, b + 6}, {l - 6, b + 6}}},
        {ThumbState::PenGrey, {{r + 5, tp - 5}, {r + 5, b + 5}, {l - 5, b + 5}}},
    };
    for (const auto& line : lines) {
        const platform::Handle previous = gdi.selectObject(dc, t.Pens[line.pen]);
        gdi.polyline(dc, line.points);
        // The previous pen is selected back, so that none of the shared pens is still in the
        // device context when it is released.
        gdi.selectObject(dc, previous);
    }
    tk.releaseDC(window, dc);
}

void HOVERERASE(App& app) {
    const ThumbState& t = app.thumbs;
    // The list may have become shorter since the entry was remembered, hence the bounds before it
    // is indexed.
    if (t.LastIndex < 0 || t.LastIndex >= app.folders.ImageCount ||
        app.folders.ImageList[t.LastIndex].mark == 1)
        return;
    ui::Toolkit& tk = app.tk;
    const imaging::SlotTables& s = app.imaging.Slots;
    const ui::Handle window = thumbs::thumbWindow(app);
    const platform::Handle dc = tk.getDC(window);
    const int l = t.LastLeft, tp = t.LastTop, r = t.LastRight, b = t.LastBottom;
    const int w = t.ThumbWidth + 12, h = t.CellHeight + 12;
    copyStrip(app, dc, l - 6, tp - 6, w, 2, s.MemoryDC[10], 0, 0);
    // The strip saved from the top also repairs the bottom, and below the right one repairs the
    // left; this relies on the page background looking the same on both sides.
    copyStrip(app, dc, l - 6, b + 5, w, 2, s.MemoryDC[10], 0, 0);
    copyStrip(app, dc, l - 6, tp - 6, 2, h, s.MemoryDC[11], 0, 0);
    copyStrip(app, dc, r + 5, tp - 6, 2, h, s.MemoryDC[11], 0, 0);
    tk.releaseDC(window, dc);
}

void MARKFRAME(App& app) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    const int l = t.CellLeft, tp = t.CellTop, r = t.CellRight, b = t.CellBottom;
    const int w = t.ThumbWidth + 12, h = t.CellHeight + 12;
    const ui::Rect strips[4] = {
        {l - 6, tp - 6, w, 2}, {l - 6, tp - 6, 2, h}, {l - 6, b + 5, w, 2}, {r + 5, tp - 6, 2, h}};
    for (int i = 0; i < 4; ++i)
        if (app.core.CornerBitmap[i] != 0)
            tk.stretchBitmap(window, app.core.CornerBitmap[i], strips[i]);
    thumbs::RestPoll rest;
    // Waits for the release, since otherwise the next pass would take the button still held for
    // another click.
    while (buttonDown(app, ui::MouseButton::Left) || buttonDown(app, ui::MouseButton::Right))
        rest(app);
}

void MARKERASE(App& app) {
    const ThumbState& t = app.thumbs;
    thumbs::erasePageFrame(app, {t.CellLeft, t.CellTop, t.CellRight, t.CellBottom});
}

void thumbs::erasePageFrame(App& app, CellEdges cell) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    const ui::Handle across = app.core.Bitmap[60], down = app.core.Bitmap[61];
    const int l = cell.left, tp = cell.top, r = cell.right, b = cell.bottom;
    // Draws pieces of page background over the frame; each bitmap serves two opposite sides, and a
    // missing one leaves its sides alone.
    if (across != 0) {
        tk.drawBitmap(window, across, l - 6, tp - 6);
        tk.drawBitmap(window, across, l - 6, b + 5);
    }
    if (down != 0) {
        tk.drawBitmap(window, down, l - 6, tp - 6);
        tk.drawBitmap(window, down, r + 5, tp - 6);
    }
}

void UNMARK(App& app) {
    FolderState& f = app.folders;
    const int i = app.thumbs.HoverIndex;
    if (i >= 0 && i < f.ImageCount)
        f.ImageList[i].mark = 0;
    // Only the first ImageCount elements belong to the list, so the search stops there.
    const auto begin = f.ImageList.begin(), end = begin + f.ImageCount;
    if (std::none_of(begin, end, [](const ImageEntry& e) { return e.mark == 1; }))
        NOTHINGMARKED(app);
    if (app.thumbs.ViewMode == 0)
        MARKERASE(app);
}

bool thumbs::rightClickMarkGoes(PopupOutcome outcome, bool markedBefore) {
    // Dismissing the menu removes the mark even if it was there before; EntryOnly removes it only
    // if the right click had set it. Any other outcome keeps it.
    return outcome == PopupOutcome::Dismissed ||
           (outcome == PopupOutcome::EntryOnly && !markedBefore);
}

std::string INFOLINE(const ImageEntry& e) {
    const std::size_t dot = e.fileName.find('.');
    // A name without a dot is shown whole in place of the extension.
    const std::string ext = dot == std::string::npos ? e.fileName : e.fileName.substr(dot + 1);
    return ext + "／" + std::to_string(e.width) + "x" + std::to_string(e.height) + "／" +
           kilobyteText(e.fileSize) + "KB／" + std::to_string(e.year) + "年" +
           std::to_string(e.month) + "月" + std::to_string(e.day) + "日／" +
           std::to_string(e.bitCount) + "ﾋﾞｯﾄ";
}
