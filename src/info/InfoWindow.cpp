/*
 * Runs the information window from opening to closing. INFOWINDOW stores a snapshot of the entry
 * and its path in app.info.window, creates the form, draws preview and rows, and loads the
 * comment; the other functions work from that state and from the handles in app.core. INFOOK saves
 * the comment under the same path and closes the window only when there is nothing to report. Both
 * ways of closing clear the stored handles, so the handle of WinInfo tells whether a window is
 * open.
 */
#include "info/InfoWindow.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "imaging/Load.h"
#include "imaging/Scaling.h"
#include "info/CommentStore.h"
#include "info/InfoTexts.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

constexpr int kPreviewX = 14, kPreviewY = 354, kPreviewW = 99, kPreviewH = 65;
constexpr int kBackground = 26; // INFOG in the bitmap table
// The client area that shows all of INFOG drawn one row above it, whatever the frame metrics.
constexpr int kClientW = 341, kClientH = 424;

ui::Handle infoWindow(const App& app) {
    return app.core.WindowHandle[WinInfo];
}

// Without a NUL, find returns npos and substr then yields the whole string.
std::string upToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

void attachControls(App& app, ui::Handle w) {
    ui::Toolkit& tk = app.tk;
    CoreState& c = app.core;
    c.EditHandle[8] = tk.control(w, "Edit8");
    c.EditHandle[9] = tk.control(w, "Edit9");
    c.ButtonHandle[6] = tk.control(w, "Button6");
    c.ButtonHandle[7] = tk.control(w, "Button7");
    tk.setFontSize(w, 13);
    tk.setFontSize(c.EditHandle[8], 13);
    tk.setFontSize(c.EditHandle[9], 13);
    tk.setText(c.EditHandle[9], "");
}

// Clears the handles only; the toolkit window itself is left alone, so INFOCLOSE has to fetch its
// handle before calling this.
void forgetWindow(App& app) {
    CoreState& c = app.core;
    c.EditHandle[8] = c.EditHandle[9] = 0;
    c.ButtonHandle[6] = c.ButtonHandle[7] = 0;
    c.WindowHandle[WinInfo] = 0;
}

std::optional<platform::FileTimes> readTimes(const std::string& path) {
    try {
        return platform::fileTimes(path);
    } catch (const platform::PlatformError&) {
        return std::nullopt; // the rows show "不  明"
    }
}

// Slot 0's picture facts for an entry that was never decoded (its size is still 0 x 0).
void takeFacts(App& app, ImageEntry& e) {
    // One dimension other than 0 is enough to count as decoded, and the entry's own values then
    // stay. Only the window's snapshot is completed, not the entry in ImageList.
    if (e.width != 0 || e.height != 0)
        return;
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    e.width = h.biWidth;
    // A bitmap header gives a negative height when its rows are stored top to bottom.
    e.height = std::abs(h.biHeight);
    e.bitCount = std::int16_t(h.biBitCount);
    e.xPelsPerMeter = h.biXPelsPerMeter;
    e.yPelsPerMeter = h.biYPelsPerMeter;
}

// The largest size of the picture's proportions within the preview frame, never enlarged.
ui::Size previewSize(int w, int h) {
    if (w <= kPreviewW && h <= kPreviewH)
        return {w, h};
    // The tighter side sets the scale for both: 640 x 480 gives 0.1547 across and 0.1354 down, so
    // the result is 87 x 65. The lower clamp matters for extreme shapes: 5000 x 10 would round to
    // a height of 0 and is held at 1.
    const double scale = std::min(double(kPreviewW) / w, double(kPreviewH) / h);
    return {std::clamp(int(w * scale + 0.5), 1, kPreviewW),
            std::clamp(int(h * scale + 0.5), 1, kPreviewH)};
}

// Decodes the file and draws it scaled into the preview frame; an undecodable file leaves the
// frame empty. Also completes the facts of an entry that was never decoded.
void drawPreview(App& app, ui::Handle w) {
    // Loading and drawing take their parameters from shared state, so the fields are filled in
    // before each call. LoadFailed is reset first, and an exception sets it too, so that one test
    // below covers both kinds of failure.
    ImagingState& im = app.imaging;
    im.Load.SourceFileName = app.info.window.KeyPath;
    im.Load.LoadPurpose = 2;
    im.Load.ColourReduction = 0;
    im.Load.LoadFailed = 0;
    try {
        imaging::LOADBYNAME(app);
    } catch (const platform::PlatformError&) {
        im.Load.LoadFailed = 1;
    }
    const platform::BitmapInfoHeader& h = im.Slots.Description[0].bmiHeader;
    if (im.Load.LoadFailed != 0 || h.biWidth <= 0 || h.biHeight == 0)
        return;
    takeFacts(app, app.info.window.InfoEntry);
    const ui::Size size = previewSize(h.biWidth, std::abs(h.biHeight));
    imaging::DrawGlobals& d = im.Draw;
    d.TargetWindow = w;
    d.TargetWidth = std::int16_t(size.w);
    d.TargetHeight = std::int16_t(size.h);
    // Centres the picture in the frame: one 87 wide starts at 14 + (99 - 87) / 2 = 20.
    d.DrawX = std::int16_t(kPreviewX + (kPreviewW - size.w) / 2);
    d.DrawY = std::int16_t(kPreviewY + (kPreviewH - size.h) / 2);
    d.SourceSlot = 3;
    d.DestSlot = 2;
    d.NewImage = 0;
    imaging::VIEWDRAW(app);
}

void drawRows(App& app, ui::Handle w, const std::optional<platform::FileTimes>& times) {
    for (const info::InfoRow& row : info::infoRows(app.info.window.InfoEntry, times))
        app.tk.drawText(w, info::kTextX, row.y, row.text, 0x000000);
}

void loadComment(App& app) {
    ui::Toolkit& tk = app.tk;
    std::string comment;
    // When RETRYING gives up, the function still carries on, with the edit field filled from
    // whatever the comment variable holds and Button6 disabled.
    const bool read = RETRYING(app, [&] { comment = COMMENTLOAD(app, app.info.window.KeyPath); });
    tk.setText(app.core.EditHandle[9], comment);
    // A comment that could not be read must not be replaced unseen.
    tk.enable(app.core.ButtonHandle[6], read);
    tk.setFocus(app.core.EditHandle[9]);
}

} // namespace

bool infoWindowExists(const App& app) {
    const ui::Handle w = infoWindow(app);
    // A stored handle alone is not proof, so the toolkit is asked as well.
    return w != 0 && app.tk.exists(w);
}

void INFOWINDOW(App& app, const ImageEntry& entry) {
    // There is one set of handles and one snapshot for this window, so the old window has to go
    // before they are overwritten.
    if (infoWindowExists(app))
        INFOCLOSE(app);
    ui::Toolkit& tk = app.tk;
    InfoWindowState& s = app.info.window;
    s.InfoEntry = entry;
    s.InfoEntry.folder = upToNul(entry.folder);
    s.InfoEntry.fileName = upToNul(entry.fileName);
    // This path serves both as the file to read and as the comment's key. It is joined after both
    // parts were cut at their NUL, since characters behind one would make a different key.
    s.KeyPath = s.InfoEntry.folder + s.InfoEntry.fileName;

    const ui::Handle w = tk.createWindow("FORM7");
    app.core.WindowHandle[WinInfo] = w;
    tk.setClientSize(w, kClientW, kClientH);
    attachControls(app, w);
    if (tk.isBitmap(app.core.Bitmap[kBackground]))
        tk.drawBitmap(w, app.core.Bitmap[kBackground], 0, -1);
    tk.setText(app.core.EditHandle[8], platform::baseName(s.InfoEntry.fileName));

    const std::optional<platform::FileTimes> times = readTimes(s.KeyPath);
    // The preview has to come before the rows: decoding may fill in the size, depth and resolution
    // that drawRows takes from the snapshot.
    drawPreview(app, w);
    drawRows(app, w, times);

    tk.setText(w, "画像情報ー" + s.KeyPath);
    tk.show(w);
    tk.raise(w);
    loadComment(app);
}

void INFOWINDOW(App& app, int index) {
    const FolderState& f = app.folders;
    // ImageCount and the list's real length are both checked, so a count larger than the list
    // cannot lead to a read past its end. The test for a negative index comes before the
    // conversion to an unsigned type.
    if (index < 0 || index >= f.ImageCount || std::size_t(index) >= f.ImageList.size())
        return;
    INFOWINDOW(app, f.ImageList[std::size_t(index)]);
}

void INFOOK(App& app) {
    if (!infoWindowExists(app))
        return;
    ui::Toolkit& tk = app.tk;
    const std::string key = app.info.window.KeyPath;
    const std::string text = tk.text(app.core.EditHandle[9]);
    CommentResult result = CommentResult::NothingStored;
    if (!RETRYING(app, [&] { result = COMMENTSAVE(app, key, text); }))
        return; // given up: the typed comment stays in the window
    // A result with a notice keeps the window open and puts the focus back on the comment, so that
    // the text can be changed and confirmed again.
    if (const std::optional<CommentNotice> notice = commentNotice(result, key)) {
        tk.messageBox(infoWindow(app), notice->text, notice->title, ui::Buttons::Ok,
                      ui::Icon::None);
        tk.setFocus(app.core.EditHandle[9]);
        return;
    }
    INFOCLOSE(app);
    const ui::Handle thumbs = app.core.WindowHandle[WinThumbs];
    // The thumbnail window is redrawn only after a comment was really stored, and only in view
    // mode 1. The last test is needed because calling an empty std::function throws.
    if (result == CommentResult::Stored && thumbs != 0 && tk.exists(thumbs) &&
        app.thumbs.ViewMode == 1 && app.info.window.RedrawInfoList)
        app.info.window.RedrawInfoList(app);
}

void INFOCLOSE(App& app) {
    // Handle and existence are read before forgetWindow zeroes them. Forgetting comes before
    // destroying, so code that runs during the destruction finds no window registered.
    const ui::Handle w = infoWindow(app);
    const bool open = infoWindowExists(app);
    forgetWindow(app);
    if (open)
        app.tk.destroyWindow(w);
}

void INFOQUERYCLOSE(App& app) {
    forgetWindow(app);
}
