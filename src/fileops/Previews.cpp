/*
 * Decodes image files and draws them, either as a small framed preview or at actual size in a
 * window of their own. Both paths run decode first and then drawDecoded, which takes no path and
 * relies on the decode just before it. The two pass their data through the shared load and draw
 * globals of App, so another load must not come between them.
 */
#include "fileops/Previews.h"

#include "core/App.h"
#include "imaging/Load.h"
#include "imaging/PluginNotice.h"
#include "imaging/Scaling.h"
#include "platform/Error.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cstdlib>

namespace fileops {

namespace {

constexpr int kPreviewW = 60, kPreviewH = 50;
constexpr ui::Size kUndecodedView{160, 120};
constexpr int kMaxSide = 32767; // sizes of the drawing globals are 16-bit

// Only shrinks, keeping the proportions: 640x480 gets the scale 0.09375 and becomes 60x45. The
// lower clamp keeps a thin image visible, as 6000x10 would otherwise come out 0 high. Both sides
// must be above 0.
ui::Size fitted(int w, int h) {
    if (w <= kPreviewW && h <= kPreviewH)
        return {w, h};
    const double scale = std::min(double(kPreviewW) / w, double(kPreviewH) / h);
    return {std::clamp(int(w * scale), 1, kPreviewW), std::clamp(int(h * scale), 1, kPreviewH)};
}

} // namespace

void drawSunkenFrame(App& app, ui::Handle box) {
    ui::Toolkit& tk = app.tk;
    constexpr ui::ColorRef dark = 0x808080, light = 0xC0C0C0, white = 0xFFFFFF, black = 0;
    // Last column and row of a 64 by 54 box; the two rings leave 60 by 50 inside, starting at 2,2.
    const int r = 63, b = 53;
    tk.fillRect(box, {0, 0}, {r, 0}, dark);
    tk.fillRect(box, {0, 0}, {0, b}, dark);
    tk.fillRect(box, {0, b}, {r, b}, white);
    tk.fillRect(box, {r, 0}, {r, b}, white);
    tk.fillRect(box, {1, 1}, {r - 1, 1}, black);
    tk.fillRect(box, {1, 1}, {1, b - 1}, black);
    tk.fillRect(box, {1, b - 1}, {r - 1, b - 1}, light);
    tk.fillRect(box, {r - 1, 1}, {r - 1, b - 1}, light);
}

bool decode(App& app, const std::string& path, int purpose) {
    imaging::LoadGlobals& load = app.imaging.Load;
    load.SourceFileName = path;
    load.LoadPurpose = std::uint8_t(purpose);
    // Cleared first, so that a failure left by an earlier load does not count against this one.
    load.LoadFailed = 0;
    try {
        imaging::LOADBYNAME(app);
    } catch (const platform::PlatformError&) {
        load.LoadFailed = 1;
    }
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    // A load can fail by exception or by flag, and both end up here. The height may be negative,
    // which in a bitmap header means rows stored top-down, so only 0 is refused.
    return load.LoadFailed == 0 && h.biWidth > 0 && h.biHeight != 0;
}

void drawDecoded(App& app, ui::Handle target, int x, int y, int w, int h) {
    imaging::DrawGlobals& d = app.imaging.Draw;
    d.TargetWindow = target;
    // Without the limit a side of 40000 would wrap to a negative 16-bit number.
    d.TargetWidth = std::int16_t(std::min(w, kMaxSide));
    d.TargetHeight = std::int16_t(std::min(h, kMaxSide));
    d.DrawX = std::int16_t(x);
    d.DrawY = std::int16_t(y);
    d.SourceSlot = 3;
    d.DestSlot = 2;
    d.NewImage = 0;
    imaging::VIEWDRAW(app);
}

ui::Size drawPreview(App& app, ui::Handle box, const std::string& path) {
    app.tk.clear(box);
    drawSunkenFrame(app, box);
    // On failure the empty frame stays, and 0,0 tells the caller that there is no size.
    if (!decode(app, path, 2))
        return {0, 0};
    const platform::BitmapInfoHeader& h = app.imaging.Slots.Description[0].bmiHeader;
    const ui::Size size{h.biWidth, std::abs(h.biHeight)};
    const ui::Size shown = fitted(size.w, size.h);
    drawDecoded(app, box, 2, 2, shown.w, shown.h);
    // The full size of the image, not the reduced one drawn.
    return size;
}

ui::Handle openActualSizeView(App& app, const std::string& path, ui::Size size) {
    ui::Toolkit& tk = app.tk;
    if (!tk.hasForm("FORM2"))
        registerNoticeForms(tk);
    const ui::Handle w = tk.createWindow("FORM2");
    tk.setBackColour(w, 0xFFFFFF);
    // A size of 0,0, as drawPreview returns on failure, skips the decode and gives a blank 160x120
    // window.
    const bool decoded = size.w > 0 && size.h > 0 && decode(app, path, 2);
    const ui::Size client =
        decoded ? ui::Size{std::min(size.w, kMaxSide), std::min(size.h, kMaxSide)} : kUndecodedView;
    tk.setClientSize(w, client.w, client.h);
    tk.clear(w);
    if (decoded)
        drawDecoded(app, w, 0, 0, size.w, size.h);
    tk.setText(w, path);
    tk.show(w);
    return w;
}

} // namespace fileops
