/*
 * Draws the plug-in notice and polls the mouse over its chapter reference. registerNoticeForms
 * must run before PLUGINNOTICE can create the window. Drawing measures the reference and stores
 * its rectangle in the shared notice state, where NOTICEHOVER later tests the pointer against it.
 * The frame is drawn by inversion, so Highlight has to match what is on the screen at each step.
 */
#include "imaging/PluginNotice.h"

#include "core/App.h"
#include "ui/Toolkit.h"

#include <algorithm>

namespace {

constexpr int kWidth = 640;
constexpr int kMaxNames = 125;
constexpr int kColumns = 5;
constexpr int kPictureBitmap = 48, kBannerBitmap = 49, kListBitmap = 50;
constexpr const char* kFont = "ＭＳ Ｐゴシック";
constexpr ui::ColorRef kBlack = 0x000000;
constexpr ui::ColorRef kInvert = 0xFFFFFF;

constexpr const char* kT1 =
    "下記の画像ファイルを閲覧するには画像ローダープラグインを必要とします。";
constexpr const char* kT2 = "入手方法、表示方法等の詳細は";
constexpr const char* kT3 = "ソフトウェア説明書のⅣ.メニューの 3）オプション";
constexpr const char* kT4 = "を参照して下さい。";

imaging::PluginNoticeState& state(App& app) {
    return app.info.notice;
}

ui::Handle noticeWindow(const App& app) {
    return app.core.WindowHandle[WinPluginNotice];
}

bool noticeExists(const App& app) {
    const ui::Handle w = noticeWindow(app);
    // The stored handle can outlast its window, so the toolkit is asked as well.
    return w != 0 && app.tk.exists(w);
}

// Drops the last character: a whole UTF-8 sequence, or one stray byte of a name that is not UTF-8.
void dropLastCharacter(std::string& s) {
    if (s.empty())
        return;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t start = s.size() - 1;
    // Steps back over continuation bytes, at most three, since a UTF-8 sequence has no more than
    // four bytes. For E3 81 82 it stops at E3 and all three go.
    while (start > 0 && s.size() - start < 4 && (byte(start) & 0xC0) == 0x80)
        --start;
    // At least one byte is removed each time, which the loop in noticeItem needs in order to end.
    s.resize(byte(start) >= 0xC0 ? start : s.size() - 1);
}

void drawBitmapIfAny(App& app, ui::Handle w, int index, int x, int y) {
    const ui::Handle b = app.core.Bitmap[index];
    if (app.tk.isBitmap(b))
        app.tk.drawBitmap(w, b, x, y);
}

void stretchIfAny(App& app, ui::Handle w, int index, ui::Rect to) {
    const ui::Handle b = app.core.Bitmap[index];
    if (app.tk.isBitmap(b))
        app.tk.stretchBitmap(w, b, to);
}

void drawBackground(App& app, ui::Handle w, int count) {
    ui::Toolkit& tk = app.tk;
    tk.setBackColour(w, 0xFFFFFF);
    tk.clear(w);
    stretchIfAny(app, w, kBannerBitmap, {0, 0, kWidth, 60});
    stretchIfAny(app, w, kListBitmap, {0, 60, kWidth, imaging::noticeListHeight(count)});
}

// T1 to T4; T3, the chapter reference, is underlined and its place kept for the hover check.
void drawTexts(App& app, ui::Handle w) {
    ui::Toolkit& tk = app.tk;
    // Set before measuring, because the widths and heights below depend on the font.
    tk.setFont(w, {kFont, 14, false});
    const int h1 = tk.textHeight(w, kT1);
    const int w2 = tk.textWidth(w, kT2), h2 = tk.textHeight(w, kT2);
    imaging::PluginNoticeState& s = state(app);
    s.W3 = tk.textWidth(w, kT3);
    s.H3 = tk.textHeight(w, kT3);
    // The reference continues the line of T2. With w2 = 190 and h1 = 14 it starts at (344, 26).
    s.X3 = 152 + w2 + 2;
    s.Y3 = 10 + h1 + 2;
    tk.drawText(w, 152, 10, kT1, kBlack);
    tk.drawText(w, 152, 10 + h1 + 2, kT2, kBlack);
    tk.drawText(w, s.X3, s.Y3, kT3, kBlack);
    const int underline = s.Y3 + s.H3 - 2;
    tk.drawLine(w, {s.X3, underline}, {s.X3 + s.W3, underline}, kBlack);
    tk.drawText(w, 152, 10 + h1 + h2 + 2, kT4, kBlack);
}

void drawNames(App& app, ui::Handle w, int count) {
    ui::Toolkit& tk = app.tk;
    tk.setFont(w, {kFont, 14, true});
    const auto& names = app.folders.PluginNeededList;
    // count must not exceed the list's length; PLUGINNOTICE sees to that. Names after the 125th
    // are not written.
    for (int i = 0; i < std::min(count, kMaxNames); ++i) {
        // Fills row by row: name 7 (from 0) falls in row 1, column 2, and is drawn at (260, 98).
        const int r = i / kColumns, c = i % kColumns;
        tk.drawText(w, 20 + 120 * c, 80 + 18 * r, imaging::noticeItem(tk, w, names[std::size_t(i)]),
                    kBlack);
    }
}

// Drawing the same frame twice restores the picture, so call this just once for each change of
// Highlight.
void frameReference(App& app, ui::Handle w) {
    const imaging::PluginNoticeState& s = state(app);
    app.tk.drawRect(w, {s.X3, s.Y3}, {s.X3 + s.W3, s.Y3 + s.H3}, kInvert, ui::DrawMode::Xor);
}

void removeHighlight(App& app, ui::Handle w) {
    imaging::PluginNoticeState& s = state(app);
    if (s.Highlight == imaging::NoHighlight)
        return;
    frameReference(app, w);
    s.Highlight = imaging::NoHighlight;
}

} // namespace

namespace imaging {

int noticeListHeight(int count) {
    return (count / kColumns) * 18 + 80;
}

int noticeRows(int count) {
    if (count > kMaxNames)
        return kMaxNames / kColumns;
    // The row index counts from 0: 5 names give 0, 6 give 1 and 125 give 24.
    return count <= 0 ? 0 : (count - 1) / kColumns;
}

int noticeWindowHeight(int count) {
    return 18 * noticeRows(count) + 140;
}

std::string noticeItem(ui::Toolkit& tk, int window, const std::string& name) {
    std::string item = "・ " + name;
    // Up to 112 pixels fit the column spacing of 120. A wider item is cut to 90, not 112, to leave
    // room for the dots; the bullet counts in both widths.
    if (tk.textWidth(window, item) <= 112)
        return item;
    while (!item.empty() && tk.textWidth(window, item) > 90)
        dropLastCharacter(item);
    return item + "...";
}

void PLUGINNOTICE(App& app) {
    const FolderState& f = app.folders;
    // The smaller of the two numbers keeps drawNames inside the list.
    const int count =
        std::min<int>(f.PluginNoticeCount, static_cast<int>(f.PluginNeededList.size()));
    if (count <= 0)
        return;
    ui::Toolkit& tk = app.tk;
    // A window that is still open is reused and drawn again.
    if (!noticeExists(app))
        app.core.WindowHandle[WinPluginNotice] = tk.createWindow("FORM2");
    const ui::Handle w = noticeWindow(app);
    // Sized first: drawing beyond the client area would be lost.
    const int height = noticeWindowHeight(count);
    tk.setOuterSize(w, kWidth, height);
    drawBackground(app, w, count);
    drawTexts(app, w);
    drawBitmapIfAny(app, w, kPictureBitmap, 8, 11);
    tk.setText(w, f.PluginNoticeFolder);
    drawNames(app, w, count);
    // For 6 names the height is 158, so a 1024 x 768 screen puts the window at (192, 305).
    tk.move(w, (tk.screenWidth() - kWidth) / 2, (tk.screenHeight() - height) / 2);
    tk.show(w);
    tk.raise(w);
    // The redraw has wiped out any frame. If Highlight stayed at 1, the pointer's leaving would
    // draw a frame instead of removing one.
    state(app).Highlight = NoHighlight;
    state(app).ButtonWasDown = false;
}

void NOTICEHOVER(App& app) {
    if (!noticeExists(app))
        return;
    ui::Toolkit& tk = app.tk;
    const ui::Handle w = noticeWindow(app);
    PluginNoticeState& s = state(app);
    const ui::Point p = tk.screenToClient(w, tk.cursorPos());
    // The right and bottom edges still count as inside.
    if (p.x < s.X3 || p.x > s.X3 + s.W3 || p.y < s.Y3 || p.y > s.Y3 + s.H3) {
        removeHighlight(app, w);
        return;
    }
    const bool down = tk.mouseDown(ui::MouseButton::Left);
    // The check that finds the pointer newly inside just draws the frame. A button already held at
    // that moment is recorded below, so it has to be released and pressed again to open the
    // manual.
    if (s.Highlight == NoHighlight) {
        frameReference(app, w);
        s.Highlight = 1;
    } else if (down && !s.ButtonWasDown) {
        tk.openDocument(app.folders.Work.programFolder + ManualFile);
    }
    s.ButtonWasDown = down;
}

void NOTICECLOSE(App& app) {
    if (noticeExists(app))
        app.tk.destroyWindow(noticeWindow(app));
    // Cleared even if the window had already gone, so that no stale handle remains.
    app.core.WindowHandle[WinPluginNotice] = 0;
    state(app).Highlight = NoHighlight;
}

} // namespace imaging

void registerNoticeForms(ui::Toolkit& tk) {
    ui::FormTemplate f;
    f.name = "FORM2";
    f.caption = "画像ファイルのＯＰＥＮ";
    // The template takes the greatest height, 18 x 25 + 140 = 590; PLUGINNOTICE sets the real one
    // for its count.
    f.outer = {0, 0, kWidth, imaging::noticeWindowHeight(kMaxNames + 1)};
    f.style.sizingFrame = false;
    f.style.maxBox = false;
    f.icon = "hiraku1";
    f.font = {kFont, 14, false};
    f.backColour = 0xFFFFFF;
    tk.registerForm(f);
}
