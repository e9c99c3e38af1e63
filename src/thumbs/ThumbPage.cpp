#include "thumbs/ThumbPage.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "imaging/BmpFile.h"
#include "imaging/Load.h"
#include "imaging/PageBuffer.h"
#include "imaging/Palettes.h"
#include "imaging/Scaling.h"
#include "imaging/Slots.h"
#include "imglib/ImgLib.h"
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "thumbs/KeyCursor.h"
#include "thumbs/PageAhead.h"
#include "thumbs/ThumbLayout.h"
#include "thumbs/ThumbWindow.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

int channelDistance(ui::ColorRef a, ui::ColorRef b) {
    int d = 0;
    for (int shift : {16, 8, 0})
        d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    return d;
}

// The hidden canvas FORM4 on which one cell is composed, with what it had before the page.
struct Canvas {
    ui::Handle window = 0;
    ui::ColorRef savedBack = 0;
    int savedFontSize = 0;
    ui::Handle bitmap = 0;
    int width = 0;
    int height = 0;
    // The user gave the work file up (a full or read-only disk): the rest of the page is drawn
    // without it and asks no more.
    bool workFileGivenUp = false;
};

// Writes the work file under the error handler, unless this page already gave it up.
template <class Write> bool writeWorkFile(App& app, Canvas& c, Write&& write) {
    if (!c.workFileGivenUp && !ownFileStep(app, std::forward<Write>(write)))
        c.workFileGivenUp = true;
    return !c.workFileGivenUp;
}

// Slot s as reading the 24-bit work file of the bitmap would fill it.
void slotFromBitmap(App& app, int s, ui::Handle bitmap, int width, int height) {
    platform::BitmapInfo& info = app.imaging.Slots.Description[std::size_t(s)];
    info = {};
    info.bmiHeader = imaging::bgrHeader(width, height);
    auto& pixels = app.imaging.Slots.PixelString[std::size_t(s)];
    pixels.assign(info.bmiHeader.biSizeImage, 0);
    app.tk.gdi().getDIBits(0, app.tk.gdiBitmap(bitmap), 0, unsigned(height), pixels, info);
}

Canvas openCanvas(App& app) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    Canvas c;
    c.window = app.core.WindowHandle[WinNotice];
    c.width = t.ThumbWidth + 8;
    c.height = t.CellHeight + 8;
    c.savedBack = tk.backColour(c.window);
    c.savedFontSize = tk.font(c.window).size;
    tk.hide(c.window);
    tk.setClientSize(c.window, c.width, c.height);
    tk.setBackColour(c.window, app.core.BackColour);
    tk.clear(c.window);
    tk.setFontSize(c.window, t.NameFontSize);
    c.bitmap = tk.newBitmap(c.width, c.height, app.core.BackColour);
    return c;
}

void closeCanvas(App& app, const Canvas& c) {
    ui::Toolkit& tk = app.tk;
    tk.setClientSize(c.window, 0, 0);
    tk.setBackColour(c.window, c.savedBack);
    tk.setFontSize(c.window, c.savedFontSize);
    tk.clear(c.window);
    tk.show(c.window);
    tk.deleteBitmap(c.bitmap);
}

// The cell frame and the name label, carried through the work file into slot 1 and drawn into
// the page buffer 4 pixels above and left of the picture.
void drawCell(App& app, Canvas& c, const ImageEntry& e, int x, int y) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    tk.clear(c.window);
    tk.drawRect(c.window, {0, 0}, {t.ThumbWidth + 7, t.CellHeight + 7},
                ui::colourOfCode(t.FrameColour));
    std::string name = platform::baseName(e.fileName);
    int width = tk.textWidth(c.window, name);
    while (width > t.ThumbWidth && !name.empty()) {
        dropLastCharacter(name);
        width = tk.textWidth(c.window, name);
    }
    tk.drawText(c.window, int(std::lround((t.ThumbWidth - width) / 2.0)),
                t.CellHeight - t.TextHeight + 4, name, ui::colourOfCode(t.TextColour));
    tk.blit(c.bitmap, 0, 0, c.width, c.height, c.window, 0, 0);
    const std::string& work = app.folders.Work.workOut;
    if (!writeWorkFile(app, c,
                       [&] { tk.saveBitmapFile(c.bitmap, work, platform::Durability::Deferred); }))
        slotFromBitmap(app, 1, c.bitmap, c.width, c.height);
    else if (!imaging::BMPREADSTR(app.imaging, work, 1))
        return;
    imaging::DrawGlobals& d = app.imaging.Draw;
    d.TargetWidth = std::int16_t(c.width);
    d.TargetHeight = std::int16_t(c.height);
    d.DrawX = std::int16_t(x - 4);
    d.DrawY = std::int16_t(y - 4);
    imaging::THUMBBLIT(app);
}

// The picture of slot 0 fills its cell, or fits inside it on the page colour.
void drawPicture(App& app, int idx, int x, int y) {
    const ThumbState& t = app.thumbs;
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    const ui::Rect r = t.KeepProportions ? thumbs::fitInCell(h.biWidth, std::abs(h.biHeight),
                                                             t.ThumbWidth, t.ThumbHeight)
                                         : ui::Rect{0, 0, t.ThumbWidth, t.ThumbHeight};
    imaging::DrawGlobals& d = app.imaging.Draw;
    d.TargetWidth = std::int16_t(r.w);
    d.TargetHeight = std::int16_t(r.h);
    d.DrawX = std::int16_t(x + r.x);
    d.DrawY = std::int16_t(y + r.y);
    app.imaging.Load.CurrentEntry = idx;
    imaging::THUMBDRAW(app);
}

bool loadEntry(App& app, int idx) {
    imaging::LoadGlobals& load = app.imaging.Load;
    const ImageEntry& e = app.folders.ImageList[idx];
    load.LoadFailed = 0;
    load.SourceFileName = e.folder + e.fileName;
    load.LoadPurpose = 0;
    load.CurrentEntry = idx;
    // Decode-ahead: JPEG, PNG and GIF files come decoded (reduced) from the workers.
    if (thumbs::takePageDecode(app, idx))
        return load.LoadFailed == 0;
    app.imaging.Loader.ThumbMinWidth = app.thumbs.ThumbWidth;
    app.imaging.Loader.ThumbMinHeight = app.thumbs.ThumbHeight;
    const imglib::StopWhen late(thumbs::pageDecodeLate(app));
    imaging::LOADBYREC(app);
    return load.LoadFailed == 0;
}

enum class CellLoad { Loaded, Bad, Stop };

// A file whose folder has gone since it was shown is no bad file: the folder is asked for again,
// and Stop is the answer when the user gives up.
CellLoad loadCell(App& app, int idx) {
    for (;;) {
        if (loadEntry(app, idx))
            return CellLoad::Loaded;
        const std::string& folder = app.folders.ImageList[idx].folder;
        if (platform::folderExists(folder))
            return CellLoad::Bad;
        if (!folderReady(app, folder))
            return CellLoad::Stop;
    }
}

// After a reduced decode the entry keeps the size, bit count and resolutions of the file.
void takeFileHeader(App& app, int idx) {
    const auto& file = app.imaging.Loader.ThumbFileHeader;
    if (!file)
        return;
    ImageEntry& e = app.folders.ImageList[idx];
    e.width = file->biWidth;
    e.height = file->biHeight;
    e.bitCount = std::int16_t(file->biBitCount);
    e.xPelsPerMeter = file->biXPelsPerMeter;
    e.yPelsPerMeter = file->biYPelsPerMeter;
}

// Slot 4 and a picture of the page as the work file would give them, from slot 2's
// description and the pixel buffer.
ui::Handle pageWithoutWorkFile(App& app) {
    imaging::SlotTables& s = app.imaging.Slots;
    const platform::BitmapInfoHeader& h = s.Description[2].bmiHeader;
    s.Description[4] = s.Description[2];
    s.PixelString[4].assign(s.PixelBuf.data(), s.PixelBuf.data() + h.biSizeImage);
    const ui::Handle picture = app.tk.newBitmap(h.biWidth, std::abs(h.biHeight), 0);
    if (picture != 0)
        app.tk.gdi().setDIBits(0, app.tk.gdiBitmap(picture), 0, unsigned(std::abs(h.biHeight)),
                               s.PixelString[4], s.Description[4]);
    return picture;
}

// The page buffer goes to the window through the work file, which then fills slot 4.
void finishPage(App& app, Canvas& c) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    imaging::SlotTables& s = app.imaging.Slots;
    const ui::Handle window = thumbs::thumbWindow(app);
    imaging::BUFFIT(s, 2);
    tk.gdi().getDIBits(s.MemoryDC[2], s.OffscreenBitmap[2], 0, unsigned(t.PageHeight),
                       {s.PixelBuf.data(), s.PixelBuf.size()}, s.Description[2]);
    imaging::releasePageBuffer(app);
    const std::string& work = app.folders.Work.workOut;
    const bool written = writeWorkFile(
        app, c, [&] { imaging::BMPWRITE(app.imaging, work, 2, platform::Durability::Deferred); });
    const ui::Handle picture = written ? tk.loadBitmapFile(work) : pageWithoutWorkFile(app);
    if (picture != 0) {
        tk.drawBitmap(window, picture, t.MarginX, t.MarginY);
        tk.deleteBitmap(picture);
    }
    tk.drawRect(window, {t.MarginX - 2, t.MarginY - 2},
                {t.MarginX + t.PageWidth + 1, t.MarginY + t.PageHeight + 1}, 0x000000);
    if (written)
        imaging::BMPREADSTR(app.imaging, work, 4);
}

// The page reaches the window through a 16-bit file, so its background is the page colour as 16
// bits keep it; the mark-frame erasers take that colour so that unmarking leaves no trace.
void matchErasers(App& app) {
    const ThumbState& t = app.thumbs;
    ui::Toolkit& tk = app.tk;
    const ui::ColorRef shown = tk.pixel(thumbs::thumbWindow(app), t.MarginX + 1, t.MarginY + 1);
    for (int index : {60, 61}) {
        ui::Handle& b = app.core.Bitmap[index];
        if (b == 0 || !tk.isBitmap(b))
            continue;
        const platform::Surface& s = tk.surface(b);
        const ui::Handle fresh = tk.newBitmap(s.width, s.height, shown);
        tk.deleteBitmap(b);
        b = fresh;
    }
}

} // namespace

std::uint8_t farthestColourCode(ui::ColorRef background) {
    int best = 0;
    std::uint8_t code = 0;
    for (const ui::ColourEntry& row : ui::ColourTable) {
        const int d = channelDistance(background, row.value);
        if (d > best) {
            best = d;
            code = row.code;
        }
    }
    return code;
}

void PICKTEXTCOLOUR(App& app) {
    app.thumbs.TextColour = farthestColourCode(thumbs::pageColour(app));
}

std::uint8_t cellFrameColour(ui::ColorRef background) {
    static constexpr std::array<ui::ColorRef, 14> light{
        0x808080, 0xFF8080, 0xC08080, 0xFF00FF, 0xFF8000, 0xC08000, 0x808000,
        0x408000, 0x808040, 0x408080, 0xFF0000, 0x008080, 0x008000, 0xD87965};
    return std::find(light.begin(), light.end(), background) != light.end() ? 15 : 1;
}

void dropLastCharacter(std::string& text) {
    if (text.empty())
        return;
    std::size_t i = text.size() - 1;
    int continuation = 0;
    while (i > 0 && (std::uint8_t(text[i]) & 0xC0) == 0x80 && continuation < 3) {
        --i;
        ++continuation;
    }
    const std::uint8_t lead = std::uint8_t(text[i]);
    const int expected = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // A sequence that does not start where it should loses only its last byte.
    text.resize(expected == continuation ? i : text.size() - 1);
}

void REMOVEENTRY(App& app, int idx) {
    FolderState& f = app.folders;
    if (idx < 0 || idx >= f.ImageCount)
        return;
    for (int j = idx; j < f.ImageCount - 1; ++j)
        f.ImageList[j] = std::move(f.ImageList[j + 1]);
    f.ImageList[f.ImageCount - 1] = ImageEntry{};
    --f.ImageCount;
}

PageEntries::PageEntries(App& app, int first) : app_(app), next_(first), place_(first) {}

PageEntries::~PageEntries() {
    close();
}

int PageEntries::candidate() const {
    return next_ >= 0 && next_ < app_.folders.ImageCount ? next_ : -1;
}

void PageEntries::drop() {
    ++next_;
}

int PageEntries::keep() {
    std::vector<ImageEntry>& list = app_.folders.ImageList;
    if (place_ != next_)
        list[std::size_t(place_)] = std::move(list[std::size_t(next_)]);
    ++next_;
    return place_++;
}

void PageEntries::close() {
    FolderState& f = app_.folders;
    const int gap = next_ - place_;
    if (gap <= 0)
        return;
    const auto begin = f.ImageList.begin();
    const auto end = std::move(begin + next_, begin + f.ImageCount, begin + place_);
    std::fill(end, begin + f.ImageCount, ImageEntry{});
    f.ImageCount -= gap;
    next_ = place_;
}

void TAKEHEADER(App& app, int idx) {
    const imaging::SlotTables& s = app.imaging.Slots;
    const platform::BitmapInfoHeader& h = s.Description[0].bmiHeader;
    ImageEntry& e = app.folders.ImageList[idx];
    e.width = h.biWidth;
    e.height = h.biHeight;
    e.bitCount = std::int16_t(h.biBitCount);
    e.xPelsPerMeter = h.biXPelsPerMeter;
    e.yPelsPerMeter = h.biYPelsPerMeter;
}

void THUMBPAGE(App& app) {
    ThumbState& t = app.thumbs;
    FolderState& f = app.folders;
    ui::Toolkit& tk = app.tk;
    if (f.ImageCount == 0) {
        EMPTYFOLDER(app, "画像");
        return;
    }
    const ui::Handle window = thumbs::thumbWindow(app);
    if (tk.isMinimised(window))
        tk.restore(window);
    PAGEHEADER(app);
    PLACEPAGE(app);
    t.FrameColour = cellFrameColour(app.core.BackColour);
    tk.setText(thumbs::editBox(app, 2), std::to_string(t.ThumbWidth));
    tk.setText(thumbs::editBox(app, 3), std::to_string(t.ThumbHeight));
    imaging::PAGEBUFFER(app);
    imaging::DrawGlobals& d = app.imaging.Draw;
    d.TargetWindow = window;
    d.PageX = std::int16_t(t.OriginX);
    d.PageY = std::int16_t(t.OriginY);
    Canvas canvas = openCanvas(app);
    const bool paletted = imaging::palettedScreen(app);
    if (paletted)
        tk.hide(window);

    bool listChanged = false;
    int column = 0;
    int x = t.OriginX;
    int y = t.OriginY;
    const int first = (int(t.PageNumber) - 1) * t.PerPage;
    thumbs::planPageDecodes(app);
    PageEntries entries(app, first);
    for (int cell = 0; cell < t.PerPage && entries.candidate() >= 0;) {
        if (cell == 0)
            t.CurrentIndex = first;
        const CellLoad load = loadCell(app, entries.candidate());
        if (load == CellLoad::Stop)
            break; // the rest of the list stays for when the folder is back
        if (load == CellLoad::Bad) {
            entries.drop();
            listChanged = true;
            continue;
        }
        const int idx = entries.keep();
        drawCell(app, canvas, f.ImageList[idx], x, y);
        drawPicture(app, idx, x, y);
        ImageEntry& e = f.ImageList[idx];
        e.cellX = x;
        e.cellY = y;
        TAKEHEADER(app, idx);
        takeFileHeader(app, idx);
        if (!paletted)
            tk.processPending();
        x += t.ThumbWidth + t.GapX;
        if (++column == t.Columns) {
            column = 0;
            x = t.OriginX;
            y += t.CellHeight + t.GapY;
        }
        ++cell;
    }
    entries.close();
    if (listChanged && f.ImageCount > 0)
        t.PageCount = float(f.ImageCount / t.PerPage + (f.ImageCount % t.PerPage != 0 ? 1 : 0));
    closeCanvas(app, canvas);
    if (paletted)
        tk.show(window);
    if (f.ImageCount == 0) {
        imaging::releasePageBuffer(app);
        EMPTYFOLDER(app, "画像");
        return;
    }
    finishPage(app, canvas);
    matchErasers(app);
    PAGEICONS(app);
    thumbs::placeKeyCursor(app);
    thumbs::renewWindowDc(app);
}
