/*
 * Draws the information list, one row of text per file behind a type icon. INFOPAGE works out the
 * layout in ThumbState, then calls INFOROWS, which draws the rows of PageNumber and relies on that
 * layout being set. For a row, loadHeader reads the file's header into the shared imaging state
 * and drawRow takes the dimensions from there, so no other load may come between the two. A file
 * whose header does not load gets no row, and the next one takes its place.
 */
#include "thumbs/InfoPage.h"

#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/Recovery.h"
#include "imaging/Load.h"
#include "imaging/PageBuffer.h"
#include "info/CommentStore.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "thumbs/Bitmaps.h"
#include "thumbs/KeyCursor.h"
#include "thumbs/ThumbLayout.h"
#include "thumbs/ThumbPage.h"
#include "thumbs/ThumbWindow.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kListLeft = 96;
// ListMouse.cpp has its own copies of the first row's top and the pitch to find the row under the
// pointer. With 20 rows of 18 from 20 on, the list ends at 379, the limit tested there, so these
// values change together.
constexpr int kFirstRowTop = 20;
constexpr int kRowPitch = 18;
constexpr int kRowsPerPage = 20;

// Pads to two digits but never cuts: 7 gives "07", 123 stays "123".
std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Position in ExtensionTable of the extension that tells the file's format, 37 when it is not
// there: the icon shows the kind of file, as the scan classified it.
int iconPosition(const std::string& fileName) {
    const int p = extensionPosition(platform::formatExtension(fileName));
    return p == 0 ? 37 : p;
}

// Positions up to 3 take the first icon, 4 to 7 the second, and the rest the third, among them 37
// for an unknown extension. The reference is to a string in app and lasts as long as that does.
const std::string& iconFile(App& app, int position) {
    const WorkFiles& w = app.folders.Work;
    if (position <= 3)
        return w.iconBmp;
    if (position <= 7)
        return w.iconJpg;
    return w.iconOther;
}

// Colour-table entry 7 of each type icon becomes the list's background.
void recolourIcons(App& app) {
    const ui::ColorRef c = app.core.InfoBackColour;
    const WorkFiles& w = app.folders.Work;
    for (const std::string* path : {&w.iconBmp, &w.iconJpg, &w.iconOther}) {
        if (path->empty() || !platform::fileExists(*path))
            continue;
        // A bitmap's colour table stores blue, green, red and a zero byte, so a colour 0x332211 is
        // written as 33 22 11 00.
        const std::uint8_t entry[4] = {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c),
                                       0};
        // Given up (a full or read-only program folder): the icons keep their old background.
        if (!ownFileStep(app, [&] {
                std::vector<std::uint8_t> bytes = platform::readFile(*path);
                // Entry 7 follows 54 bytes of headers and seven entries of 4 bytes: 54 + 28 = 82,
                // up to byte 85, hence at least 86 bytes. An icon that already has the colour is
                // not written again, which spares a file write on each page drawn. The return
                // leaves only this step, and the loop goes on to the next icon.
                if (bytes.size() < 86 || std::equal(entry, entry + 4, bytes.begin() + 82))
                    return;
                std::copy(entry, entry + 4, bytes.begin() + 82);
                platform::writeFileAtomic(*path, bytes);
            }))
            return;
    }
}

std::string listName(App& app, const std::string& base) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    // Two limits leave room for the dots: a name 100 wide is shown whole, one 110 wide is cut to
    // at most 80 before "..." is added. Widths depend on the window's font, so INFOROWS sets it
    // before drawing rows.
    if (tk.textWidth(window, base) <= 102)
        return base;
    std::string name = base;
    while (!name.empty() && tk.textWidth(window, name) > 80)
        dropLastCharacter(name);
    return name + "...";
}

bool loadHeader(App& app, const ImageEntry& e) {
    imaging::LoadGlobals& load = app.imaging.Load;
    // Cleared before the load, or a failure left by the previous file would count against this
    // one.
    load.LoadFailed = 0;
    load.SourceFileName = app.thumbs.ListFolder + e.fileName;
    load.LoadPurpose = 3;
    imaging::LOADBYNAME(app);
    return load.LoadFailed == 0;
}

void drawIcon(App& app, int position, int top) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle icon = tk.loadBitmapFile(iconFile(app, position));
    // Without its icon the row still gets its texts.
    if (icon == 0)
        return;
    tk.drawBitmap(thumbs::thumbWindow(app), icon, 104, top);
    tk.deleteBitmap(icon);
}

void drawRow(App& app, int idx, int top) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    const ui::ColorRef colour = ui::colourOfCode(app.thumbs.TextColour);
    ImageEntry& e = app.folders.ImageList[idx];
    // This is the header loadHeader has just read for the same entry; nothing here checks that it
    // belongs to idx.
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    const std::string ext = platform::extension(e.fileName);
    const int y = top + 2;
    auto left = [&](int x, const std::string& text) { tk.drawText(window, x, y, text, colour); };
    // Right-aligned columns are given by their right edge: a text 40 wide ending at 325 starts at
    // 285.
    auto right = [&](int end, const std::string& text) {
        tk.drawText(window, end - tk.textWidth(window, text), y, text, colour);
    };
    drawIcon(app, iconPosition(e.fileName), top);
    left(128, listName(app, platform::baseName(e.fileName)));
    right(325, sizeText(e.fileSize));
    // Drops the dot. The empty case is split off because substr(1) throws on an empty string.
    left(338, ext.empty() ? "" : ext.substr(1));
    e.cellX = 128;
    e.cellY = top;
    right(448, std::to_string(h.biWidth) + "x" + std::to_string(h.biHeight));
    right(493, resolutionText(h.biXPelsPerMeter));
    right(538, std::to_string(h.biBitCount));
    left(551, timeStampText(e));
    TAKEHEADER(app, idx);
    const std::string comment = COMMENTLOAD(app, e.folder + e.fileName);
    if (!comment.empty())
        left(696, comment);
}

} // namespace

std::string kilobyteText(std::int64_t fileSize) {
    if (fileSize > 10000)
        return std::to_string(fileSize / 1000);
    // Digits are cut, not rounded: 5432 gives "5.432" and then "5.4", 9999 gives "9.9", and 10000
    // has no rest and stays "10".
    std::string text = std::to_string(fileSize / 1000);
    const std::int64_t rest = std::llabs(fileSize % 1000);
    if (rest != 0) {
        char digits[8];
        // Leading zeros must stay, since a rest of 50 is ".05" and not ".5". Trailing zeros go:
        // 300 becomes ".3". As the rest is not 0, one digit is always left.
        std::snprintf(digits, sizeof digits, "%03lld", static_cast<long long>(rest));
        std::string fraction = digits;
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += "." + fraction;
    }
    return text.substr(0, 3);
}

std::string sizeText(std::int64_t fileSize) {
    return std::to_string(fileSize) + "(" + kilobyteText(fileSize) + ")";
}

std::string resolutionText(std::int32_t pelsPerMeter) {
    if (pelsPerMeter == 0)
        return "- ";
    // An inch is 0.0254 metres: 2835 pixels per metre give 72.009, rounded to 72.
    return std::to_string(std::lround(0.0254 * pelsPerMeter));
}

std::string timeStampText(const ImageEntry& e) {
    return std::to_string(e.year) + "/" + twoDigits(e.month) + "/" + twoDigits(e.day) + " " +
           twoDigits(e.hour) + "：" + twoDigits(e.minute);
}

void INFOPAGE(App& app) {
    ThumbState& t = app.thumbs;
    FolderState& f = app.folders;
    ui::Toolkit& tk = app.tk;
    // Must come first: with no entries PerPage would be 0 and the divisions below would fail, and
    // there would be no ImageList[0].
    if (f.ImageCount == 0) {
        EMPTYFOLDER(app, "情報");
        return;
    }
    t.Columns = 1;
    t.Rows = std::min(kRowsPerPage, f.ImageCount);
    t.PerPage = t.Rows;
    const int frame = tk.frameHeight();
    t.WindowWidth = 2 * frame + 680 + kListLeft;
    // 20 for the title strip and 360 for 20 rows of 18, even when fewer files are listed.
    t.WindowHeight = 2 * frame + tk.captionHeight() + tk.menuHeight() + 20 + 8 + 360;
    t.WindowCentred = 0;
    CENTREWINDOW(app);
    PICKTEXTCOLOUR(app);
    t.ListFolder = f.ImageList[0].folder;
    const ui::Handle window = thumbs::thumbWindow(app);
    tk.setMenuEnabled(window, "f3m34", false);
    tk.setMenuEnabled(window, "f3m37", false);
    // Rounded up: 45 files at 20 a page make 3 pages. The page is then the one holding
    // CurrentIndex, so index 44 gives page 3, and an index past the end gives the last page.
    t.PageCount = float(f.ImageCount / t.PerPage + (f.ImageCount % t.PerPage != 0 ? 1 : 0));
    t.PageNumber = std::min(float(t.CurrentIndex / t.PerPage + 1), t.PageCount);
    INFOROWS(app);
}

void INFOROWS(App& app) {
    ThumbState& t = app.thumbs;
    FolderState& f = app.folders;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    PAGEHEADER(app);
    recolourIcons(app);
    tk.setFont(window, {tk.font(window).name, 13, true});
    thumbs::drawTableBitmap(app, window, thumbs::BmpF3Tit, kListLeft, 0);
    int top = kFirstRowTop;
    const int first = (int(t.PageNumber) - 1) * t.PerPage;
    PageEntries entries(app, first);
    for (int row = 0; row < t.PerPage && entries.candidate() >= 0;) {
        if (row == 0)
            t.CurrentIndex = first;
        // A dropped file advances neither row nor top, so the page still fills up with later files
        // and shows no gap.
        if (!loadHeader(app, f.ImageList[std::size_t(entries.candidate())])) {
            entries.drop();
            continue;
        }
        drawRow(app, entries.keep(), top);
        top += kRowPitch;
        ++row;
    }
    entries.close();
    tk.hide(thumbs::pictureBox(app, 8));
    t.CaptureWidth = t.WindowWidth - 20 - kListLeft;
    t.CaptureHeight = top;
    imaging::PAGECAPTURE(app);
    PAGEICONS(app);
    // Comes after the rows because the cursor's band is combined with the pixels already drawn.
    thumbs::placeKeyCursor(app);
    // Tested again, since dropping files that do not load can leave the list empty.
    if (f.ImageCount == 0)
        EMPTYFOLDER(app, "情報");
}
