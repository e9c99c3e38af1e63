/*
 * Works out how many thumbnail cells fit the viewing area and turns that into page, window and
 * margin positions. The results pass through the shared ThumbState: LAYOUT fills in cell sizes,
 * columns, rows and page numbers, and the window size, the margins and the title are then derived
 * from them, so it has to run first. Preparing a page also rebuilds the strips and eraser bitmaps,
 * whose sizes follow the cell. Entry counts come from the folder state, and an empty folder still
 * counts as one page.
 */
#include "thumbs/ThumbLayout.h"

#include "core/App.h"
#include "platform/Gdi.h"
#include "thumbs/Bitmaps.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "ui/Placement.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

int roundToInt(double v) {
    return static_cast<int>(std::lround(v));
}

// Division rounded up: 13 entries at 12 per page give 2. LAYOUT also uses it to count rows;
// perPage must not be 0.
int pagesFor(int count, int perPage) {
    return count / perPage + (count % perPage != 0 ? 1 : 0);
}

// Page numbers are held as floats; the cast drops the fraction so that "3" is shown, not
// "3.000000".
std::string number(float v) {
    return std::to_string(static_cast<long>(v));
}

// A strip of the window's pixels (slots 10 and 11) in a memory context of its own.
void makeStrip(App& app, int slot, int w, int h, platform::Handle windowDc) {
    imaging::SlotTables& s = app.imaging.Slots;
    platform::Gdi& gdi = app.tk.gdi();
    // The context goes first, because GDI does not delete a bitmap that is still selected into
    // one.
    if (s.MemoryDC[slot] != 0)
        gdi.deleteDC(s.MemoryDC[slot]);
    if (s.OffscreenBitmap[slot] != 0)
        gdi.deleteObject(s.OffscreenBitmap[slot]);
    platform::BitmapInfoHeader& d = s.Description[slot].bmiHeader;
    d = {};
    d.biWidth = w;
    d.biHeight = h;
    d.biBitCount = 16;
    d.biSizeImage = static_cast<std::uint32_t>(platform::dibRowBytes(16, w) * h);
    // Made from the window's context: a fresh memory context holds a monochrome bitmap, and a
    // bitmap compatible with it would be monochrome too.
    s.OffscreenBitmap[slot] = static_cast<std::int32_t>(gdi.createCompatibleBitmap(windowDc, w, h));
    s.MemoryDC[slot] = static_cast<std::int32_t>(gdi.createCompatibleDC(windowDc));
    gdi.selectObject(s.MemoryDC[slot], s.OffscreenBitmap[slot]);
}

// The reference writes the new handle back into the table, so the deleted one does not stay there.
void remakeBitmap(App& app, int index, int w, int h, ui::ColorRef colour) {
    ui::Handle& b = app.core.Bitmap[index];
    if (b != 0 && app.tk.isBitmap(b))
        app.tk.deleteBitmap(b);
    b = app.tk.newBitmap(std::max(w, 1), std::max(h, 1), colour);
}

std::string title(App& app) {
    const ThumbState& t = app.thumbs;
    const bool info = t.ViewMode == 1;
    const std::string unit = info ? "画像ファイル数" : "画像数";
    return std::string(info ? "画像情報一覧ウィンドウ - " : "サムネイル画像ウィンドウ - ") +
           app.folders.CurrentFolder + "   " + unit + "＝" +
           std::to_string(app.folders.ImageCount) + "   ページ＝" + number(t.PageNumber) + "／" +
           number(t.PageCount) + "   ページ内" + unit + "＝" + std::to_string(ENTRIESONPAGE(app));
}

} // namespace

ui::Rect thumbs::fitInCell(int w, int h, int cellW, int cellH) {
    if (w <= 0 || h <= 0)
        return {0, 0, cellW, cellH};
    // Cross-multiplying compares the proportions without fractions, in 64 bits so that large
    // pictures cannot overflow. For 400x300 in a 100x100 cell, across is 40000 and down 30000, so
    // the width fills the cell, the height becomes 75 and the top offset 12.
    const std::int64_t across = std::int64_t(w) * cellH, down = std::int64_t(h) * cellW;
    // The side that reaches the cell first decides; the other is rounded to the nearest pixel.
    const bool tall = across <= down;
    const int fw = tall ? int(std::max<std::int64_t>((2 * across + h) / (2 * h), 1)) : cellW;
    const int fh = tall ? cellH : int(std::max<std::int64_t>((2 * down + w) / (2 * w), 1));
    return {(cellW - fw) / 2, (cellH - fh) / 2, fw, fh};
}

void LAYOUT(App& app) {
    ThumbState& t = app.thumbs;
    const int count = app.folders.ImageCount;
    const ui::Handle window = thumbs::thumbWindow(app);
    // A sixth of the cell width, held between 12 and 30: width 120 gives 20. The font must be set
    // before the text is measured, since the cell height and vertical gap build on that
    // measurement.
    t.NameFontSize = std::clamp(t.ThumbWidth / 6, 12, 30);
    app.tk.setFontSize(window, t.NameFontSize);
    t.TextHeight = app.tk.textHeight(window, "警");
    t.TextGap = roundToInt(0.4 * t.TextHeight);
    t.CellHeight = t.ThumbHeight + t.TextHeight + t.TextGap;
    t.GapX = std::max(roundToInt(0.4 * t.ThumbWidth), 12);
    t.GapY = std::max(roundToInt(0.3 * t.CellHeight), 12);
    // n columns have only n - 1 gaps, so one gap is added before dividing; 32 pixels stay free.
    // With AreaWidth 800, ThumbWidth 120 and GapX 48, 816 / 168 gives 4 columns. At least one
    // column and row remain, which keeps PerPage above 0 for the divisions below.
    t.Columns = std::max((t.AreaWidth + t.GapX - 32) / (t.ThumbWidth + t.GapX), 1);
    t.Rows = std::max((t.AreaHeight + t.GapY - 20) / (t.CellHeight + t.GapY), 1);
    t.PerPage = t.Columns * t.Rows;
    if (count > 0) {
        t.Columns = std::min(t.Columns, count);
        // A list shorter than the page shrinks the grid: 5 entries in 4 columns and 3 rows leave 2
        // rows and PerPage 8. Whenever Columns was cut to count, this branch runs too, so PerPage
        // stays in step.
        if (t.PerPage > count) {
            t.Rows = pagesFor(count, t.Columns);
            t.PerPage = t.Columns * t.Rows;
        }
        t.PageCount = static_cast<float>(pagesFor(count, t.PerPage));
    } else {
        t.PageCount = 1;
    }
    // Index 13 with 12 per page lies on page 2; the limit covers an index beyond the end of the
    // list.
    t.PageNumber = std::min(static_cast<float>(t.CurrentIndex / t.PerPage + 1), t.PageCount);
    t.PageWidth = t.Columns * t.ThumbWidth + (t.Columns - 1) * t.GapX + 12;
    t.PageHeight = t.Rows * t.CellHeight + (t.Rows - 1) * t.GapY + 12;
}

void THUMBWINDOWSIZE(App& app) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    const int frame = tk.frameHeight();
    t.WindowWidth = std::max(2 * frame + t.AreaWidth + 4, 640);
    // An area no taller than one cell is replaced by the cell plus 16 pixels, so a whole cell
    // fits.
    const int h = t.AreaHeight > t.CellHeight ? t.AreaHeight : t.CellHeight + 16;
    t.WindowHeight = 2 * frame + tk.captionHeight() + tk.menuHeight() + h + 30 + 4;
}

void PLACEPAGE(App& app) {
    ThumbState& t = app.thumbs;
    t.MarginX = std::max(roundToInt((t.AreaWidth - t.PageWidth) / 2.0), 4);
    // The page is centred below a band of 30 pixels, the same 30 that THUMBWINDOWSIZE adds to the
    // height.
    t.MarginY = std::max(roundToInt((t.AreaHeight - t.PageHeight) / 2.0) + 30, 34);
    // The 6 pixels are half of the 12 that LAYOUT adds to the page size, leaving a border for the
    // frames around the outer cells.
    t.OriginX = t.MarginX + 6;
    t.OriginY = t.MarginY + 6;
    t.GridRight = t.OriginX + t.Columns * t.ThumbWidth + (t.Columns - 1) * t.GapX;
    t.GridBottom = t.OriginY + t.Rows * t.CellHeight + (t.Rows - 1) * t.GapY;
}

void CENTREWINDOW(App& app) {
    ThumbState& t = app.thumbs;
    // Once the flag is set, a call neither moves nor shows the window until something resets it.
    if (t.WindowCentred == 1)
        return;
    ui::Toolkit& tk = app.tk;
    const int x = std::max(roundToInt((tk.screenWidth() - t.WindowWidth) / 2.0), 0);
    const int y = std::max(roundToInt((tk.screenHeight() - t.WindowHeight) / 2.0), 0);
    t.WindowCentred = 1;
    const ui::Handle window = thumbs::thumbWindow(app);
    // Large thumbnails can make the window larger than the screen: its title bar stays on it,
    // below the desktop's panels.
    const ui::Point p = ui::keepTitleOnScreen({x, y, t.WindowWidth, t.WindowHeight}, tk.workArea());
    tk.move(window, p.x, p.y);
    tk.show(window);
}

int ENTRIESONPAGE(const App& app) {
    const ThumbState& t = app.thumbs;
    // LAYOUT stores whole numbers in both floats, so they compare exactly. The last page holds the
    // remainder: 29 images at 12 per page leave 5 on page 3.
    if (t.PageNumber == t.PageCount)
        return app.folders.ImageCount - (static_cast<int>(t.PageNumber) - 1) * t.PerPage;
    return t.PerPage;
}

void PAGEHEADER(App& app) {
    ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    tk.setOuterSize(window, t.WindowWidth, t.WindowHeight);
    tk.setText(window, title(app));
    tk.setText(thumbs::editBox(app, 1), number(t.PageNumber));
    tk.clear(window);
    app.fileops.RenameOpen = false;
    tk.hide(thumbs::editBox(app, 7));
    FolderState& f = app.folders;
    // Stops at ImageCount, not at the end of the vector, which can hold blank entries after the
    // last image.
    std::for_each(f.ImageList.begin(), f.ImageList.begin() + f.ImageCount,
                  [](ImageEntry& e) { e.mark = 0; });

    const platform::Handle dc = tk.getDC(window);
    // Two pixels thick and 6 longer than the cell at each end, to match the frame drawn 5 and 6
    // pixels outside it.
    makeStrip(app, 10, t.ThumbWidth + 12, 2, dc);
    makeStrip(app, 11, 2, t.CellHeight + 12, dc);
    tk.releaseDC(window, dc);

    const ui::ColorRef colour = thumbs::pageColour(app);
    remakeBitmap(app, thumbs::BmpMarkEraseH, t.ThumbWidth + 12, 2, colour);
    remakeBitmap(app, thumbs::BmpMarkEraseV, 2, t.CellHeight + 12, colour);
    remakeBitmap(app, thumbs::BmpNameErase, t.ThumbWidth, t.TextHeight, colour);
    remakeBitmap(app, thumbs::BmpRowNameErase, 100, 18, colour);
    remakeBitmap(app, thumbs::BmpRowEraseSmall, 25, 18, colour);
    tk.setBackColour(window, t.ViewMode == 0 ? 0xE8E8E8 : app.core.InfoBackColour);
    tk.clear(window);
    NOTHINGMARKED(app);
}

void PAGEICONS(App& app) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    static constexpr const char* items[4] = {"f3m351", "f3m352", "f3m353", "f3m354"};
    // The first two items lead back and the last two forward, so a single page disables all four.
    bool usable[4] = {true, true, true, true};
    if (t.PageNumber <= 1)
        usable[0] = usable[1] = false;
    if (t.PageNumber >= t.PageCount)
        usable[2] = usable[3] = false;
    for (int i = 0; i < 4; ++i)
        tk.setMenuEnabled(window, items[i], usable[i]);
    for (int i = 0; i < 4; ++i) {
        // The two icon sets each run in item order, so i picks the same button from either. The
        // thumbnail view draws just the middle two, at x 184 and 208.
        const int icon = (usable[i] ? thumbs::BmpPage100 : thumbs::BmpPage110) + i;
        if (t.ViewMode == 0) {
            if (i == 1 || i == 2)
                thumbs::drawTableBitmap(app, thumbs::pictureBox(app, 1), icon, 184 + 24 * (i - 1),
                                        5);
        } else {
            thumbs::drawTableBitmap(app, thumbs::pictureBox(app, 10), icon, 4 + 24 * i, 65);
        }
    }
}
