/*
 * Builds bitmap files from a paint function, shows them through the program's own entry points and
 * reads the result back as pixels. A test writes a file with writeBmp, shows it with open or puts
 * it in the list with makeList, then compares windowPixel with the painter. Painter, Decoded and
 * windowPixel share one colour form, 0x00BBGGRR, and picture coordinates count from the top, so
 * values compare directly. Bitmap rows are stored bottom up, so bmpBytes and decode each turn them
 * over.
 */
#pragma once
// A fresh program on the offscreen toolkit with the image window's templates, metrics, bitmaps
// and work files, a scratch folder, and small bitmap files made byte by byte.
#include "core/App.h"
#include "core/Startup.h"
#include "folders/WorkFiles.h"
#include "imglib/ImgLib.h"
#include "support/TempFolder.h"
#include "ui/TestToolkit.h"
#include "ui/Toolkit.h"
#include "viewer/Forms.h"
#include "viewer/ImageWindow.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace viewer_test {

// 0x00BBGGRR of a test picture's pixel at (x, y), y counted from the top.
using Painter = std::function<std::uint32_t(int x, int y)>;

// Squares of 4 x 4 pixels: (0, 0) gives an even sum and is green, (4, 0) gives 1 and is red. A
// picture drawn one pixel off therefore shows at a square's edge.
inline std::uint32_t checker(int x, int y) {
    return ((x / 4 + y / 4) % 2) ? 0x0000FF : 0x00FF00;
}

// Writes the lowest byte first, as bitmap headers need: 40 in four bytes becomes 28 00 00 00 in
// hex. There is no bounds check, so at + bytes must lie within v.
inline void put(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + i] = std::uint8_t(value >> (8 * i));
}

// A bitmap file: 24 bits, or 8 bits with a colour table of the painter's colours (at most 256).
inline std::vector<std::uint8_t> bmpBytes(int w, int h, int bits, const Painter& paint) {
    // Colours in the order the painter first gives them; a pixel's byte is its colour's place
    // here.
    std::vector<std::uint32_t> table;
    // All 256 entries are reserved however few colours are used, so the pixel offset is known
    // before painting starts. Unused entries stay zero.
    const std::size_t colours = bits == 8 ? 256 : 0;
    // Rows are padded to a multiple of four bytes: 10 pixels at 24 bits take 30 bytes and are
    // stored in 32.
    const std::size_t row = std::size_t((bits * w + 31) / 32) * 4;
    // 14 bytes of file header and 40 of info header come before the colour table; for 8 bits the
    // pixels start at 54 + 1024 = 1078.
    const std::size_t at = 54 + 4 * colours;
    std::vector<std::uint8_t> f(at + row * std::size_t(h), 0);
    f[0] = 'B';
    f[1] = 'M';
    put(f, 2, std::uint32_t(f.size()), 4);
    put(f, 10, std::uint32_t(at), 4);
    put(f, 14, 40, 4);
    put(f, 18, std::uint32_t(w), 4);
    // A positive height means that the bottom row comes first in the file.
    put(f, 22, std::uint32_t(h), 4);
    put(f, 26, 1, 2);
    put(f, 28, std::uint32_t(bits), 2);
    put(f, 34, std::uint32_t(row * std::size_t(h)), 4);
    for (int y = 0; y < h; ++y) {
        // Painter row 0 goes to the last stored row, and row h - 1 straight after the headers and
        // table.
        std::uint8_t* p = f.data() + at + row * std::size_t(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = paint(x, y);
            if (bits == 24) {
                p[3 * x] = std::uint8_t(c >> 16);
                p[3 * x + 1] = std::uint8_t(c >> 8);
                p[3 * x + 2] = std::uint8_t(c);
                continue;
            }
            std::size_t i = 0;
            while (i < table.size() && table[i] != c)
                ++i;
            if (i == table.size())
                table.push_back(c);
            p[x] = std::uint8_t(i);
        }
    }
    // The table can be filled only now, when painting has found the colours. Each entry is blue,
    // green, red and a fourth byte left at zero.
    for (std::size_t i = 0; i < table.size(); ++i) {
        f[54 + 4 * i] = std::uint8_t(table[i] >> 16);
        f[54 + 4 * i + 1] = std::uint8_t(table[i] >> 8);
        f[54 + 4 * i + 2] = std::uint8_t(table[i]);
    }
    return f;
}

// A picture decoded by the image library: size, bit count and pixels as 0x00BBGGRR.
struct Decoded {
    int width = 0, height = 0, bits = 0;
    std::vector<std::uint32_t> pixels; // top row first
    // No range check: x must be below width and y below height, and a failed decode has no pixels
    // at all.
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// Takes over the handle: it is deleted here and must not be used afterwards. A failure handle
// gives a Decoded of size zero instead of a test failure, so callers should check the size.
inline Decoded decode(imglib::Library& lib, imglib::Handle h) {
    Decoded d;
    if (imglib::isFailure(h))
        return d;
    void *info = nullptr, *u1 = nullptr, *bits = nullptr, *u2 = nullptr;
    lib.MapDIB(h, info, u1, bits, u2);
    const auto* header = static_cast<const platform::BitmapInfoHeader*>(info);
    // The colour table lies directly behind the info header; it is read only when the picture is
    // not 24 bits.
    const auto* table = reinterpret_cast<const platform::RgbQuad*>(header + 1);
    d.width = header->biWidth;
    d.height = header->biHeight;
    d.bits = header->biBitCount;
    const std::size_t row = std::size_t(platform::dibRowBytes(d.bits, d.width));
    for (int y = 0; y < d.height; ++y) {
        const auto* p =
            static_cast<const std::uint8_t*>(bits) + row * std::size_t(d.height - 1 - y);
        for (int x = 0; x < d.width; ++x) {
            if (d.bits == 24) {
                d.pixels.push_back(p[3 * x + 2] | p[3 * x + 1] << 8 |
                                   std::uint32_t(p[3 * x]) << 16);
                continue;
            }
            const std::uint8_t index = d.bits == 8 ? p[x] : 0;
            const platform::RgbQuad& q = table[index];
            d.pixels.push_back(q.rgbRed | q.rgbGreen << 8 | std::uint32_t(q.rgbBlue) << 16);
        }
    }
    // Comes last because info and bits are read through the mapping until the loop ends; d holds
    // its own copy of the pixels.
    lib.DeleteDIB(h);
    return d;
}

class ViewerTest : public ::testing::Test {
protected:
    // The order of these members matters: app is built from t.tk and dir from temp, so each must
    // follow what it uses.
    ui::TestToolkit t;
    App app{t.tk};
    testsupport::TempFolder temp{"viewer"};
    std::filesystem::path dir = temp.path();

    ViewerTest() {
        registerViewerForms(t.tk);
        CoreState& c = app.core;
        c.FrameWidth = t.tk.frameWidth();
        c.FrameHeight = t.tk.frameHeight();
        c.CaptionHeight = t.tk.captionHeight();
        c.MenuHeight = t.tk.menuHeight();
        // Blue, which checker never paints, so bare window can be told from picture.
        c.ImageBackColour = 0xFF0000;
        LOADBITMAPS(app);
        // The work files get a folder of their own, apart from the pictures the tests write into
        // dir.
        std::filesystem::create_directories(dir / "prog");
        app.folders.Work = makeWorkFiles((dir / "prog").string() + "/");
    }

    // Ends in a slash because callers append a bare file name to it.
    std::string folder() const { return dir.string() + "/"; }

    // Replaces a file of the same name. The stream is a temporary that closes at the end of its
    // statement, so the file is complete when the path is returned.
    std::string writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder() + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    std::string writeBmp(const std::string& name, int w, int h, int bits = 24,
                         const Painter& paint = checker) {
        return writeFile(name, bmpBytes(w, h, bits, paint));
    }

    ImageEntry entryFor(const std::string& name) const {
        ImageEntry e;
        e.folder = folder();
        e.fileName = name;
        e.format = 1;
        return e;
    }

    // Opens a file by name, as the open command does.
    void open(const std::string& name) {
        app.viewer.CurrentEntry = entryFor(name);
        // The entry is set directly and not taken from the list, so stepping is off.
        app.viewer.NavigationEnabled = 0;
        SHOWCURRENT(app);
    }

    // A list of n bitmap files img0.bmp ... shown through the list.
    void makeList(int n) {
        // ImageCount says how many entries count. They are assigned by index, so ImageList must
        // already have room for n.
        app.folders.ImageCount = n;
        for (int i = 0; i < n; ++i) {
            const std::string name = "img" + std::to_string(i) + ".bmp";
            // Each width is different, so ShownWidth tells which file is shown: img11.bmp is 19
            // wide.
            writeBmp(name, 8 + i, 6);
            app.folders.ImageList[std::size_t(i)] = entryFor(name);
        }
    }

    ui::Handle window() const { return app.core.WindowHandle[WinImage]; }
    std::string title() const { return t.tk.text(window()); }
    std::uint32_t windowPixel(int x, int y) { return t.tk.pixel(window(), x, y); }
};

} // namespace viewer_test
