#pragma once
// A fresh App on the offscreen toolkit with one window to draw into, and pictures put straight
// into slot 0 and the pixel buffer as a loader leaves them.
#include "core/App.h"
#include "imaging/Palettes.h"
#include "imaging/Slots.h"
#include "platform/Gdi.h"
#include "ui/TestToolkit.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace imaging_test {

// Colour of picture pixel (x, y), y counted from the top: red follows the column, green the row.
inline platform::ColorRef patternAt(int x, int y) {
    return platform::ColorRef((x * 5) & 0xFF) | platform::ColorRef((y * 7) & 0xFF) << 8 |
           platform::ColorRef(0x40) << 16;
}

struct DrawFixture : ::testing::Test {
    ui::TestToolkit t;
    std::unique_ptr<App> app;
    ui::Handle window = 0;

    void SetUp() override {
        ui::FormTemplate form;
        form.name = "IMGTEST";
        form.caption = "imaging";
        form.outer = {0, 0, 1100, 800};
        t.tk.registerForm(form);
        app = std::make_unique<App>(t.tk);
        window = t.tk.createWindow("IMGTEST");
        t.tk.setClientSize(window, 1000, 700);
        app->core.WindowHandle[WinThumbs] = window;
        app->imaging.Draw.TargetWindow = window;
    }

    void TearDown() override {
        for (int s = 0; s < imaging::HandleSlots; ++s)
            if (app->imaging.Slots.Palette[s])
                t.tk.gdi().deleteObject(app->imaging.Slots.Palette[s]);
    }

    ImagingState& st() { return app->imaging; }
    platform::Gdi& gdi() { return t.tk.gdi(); }

    // An 8-bit screen: slots 0 to 6 get their platform palettes as start-up gives them.
    void useScreenDepth(int bits) {
        t.desk.setScreen({1280, 1024}, bits);
        app->core.ScreenDepth = bits;
        if (bits == 8)
            for (int s = 0; s <= 6; ++s)
                imaging::PALCREATE(*app, s);
    }

    // Slot 0 and the pixel buffer hold a 24-bit picture of the pattern.
    void loadPattern(int w, int h) {
        auto& hdr = st().Slots.Description[0].bmiHeader;
        hdr = {};
        hdr.biWidth = w;
        hdr.biHeight = h;
        hdr.biBitCount = 24;
        hdr.biSizeImage = std::uint32_t(imaging::computedImageSize(hdr));
        imaging::BUFFIT(st().Slots, 0);
        const std::size_t row = std::size_t(platform::dibRowBytes(24, w));
        for (int y = 0; y < h; ++y) {
            std::uint8_t* p = st().Slots.PixelBuf.data() + row * std::size_t(h - 1 - y);
            for (int x = 0; x < w; ++x) {
                const platform::ColorRef c = patternAt(x, y);
                p[3 * x] = std::uint8_t(c >> 16);
                p[3 * x + 1] = std::uint8_t(c >> 8);
                p[3 * x + 2] = std::uint8_t(c);
            }
        }
    }

    void target(int w, int h, int x0, int y0) {
        auto& d = st().Draw;
        d.TargetWidth = std::int16_t(w);
        d.TargetHeight = std::int16_t(h);
        d.DrawX = std::int16_t(x0);
        d.DrawY = std::int16_t(y0);
    }

    platform::ColorRef windowPixel(int x, int y) {
        return platform::colorRefFromPixel(t.tk.surface(window).at(x, y)) & 0xFFFFFFu;
    }
    platform::ColorRef surfacePixel(const platform::Surface& s, int x, int y) {
        return platform::colorRefFromPixel(s.at(x, y)) & 0xFFFFFFu;
    }
    const platform::Surface* slotSurface(int s) {
        return gdi().bitmapSurface(st().Slots.OffscreenBitmap[s]);
    }
};

} // namespace imaging_test
