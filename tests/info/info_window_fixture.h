#pragma once
// A fresh App on the offscreen toolkit with FORM7 and its background, a program folder that holds
// the comment store, and small image files made on the spot.
#include "core/App.h"
#include "folders/WorkFiles.h"
#include "info/Forms.h"
#include "info/InfoWindow.h"
#include "support/FileTimes.h"
#include "support/TempFolder.h"
#include "ui/TestToolkit.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace infotest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline void put(Bytes& v, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        v[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// An uncompressed bitmap file: 8 bits with a grey table, or 24 bits; pixels follow a pattern.
inline Bytes makeBmp(int w, int h, int bits, std::int32_t pelsPerMeter) {
    const int colours = bits == 8 ? 256 : 0;
    const std::size_t row = std::size_t((bits * w + 31) / 32) * 4;
    const std::size_t pixelAt = 54 + 4 * std::size_t(colours);
    Bytes f(pixelAt + row * std::size_t(h), 0);
    f[0] = 'B';
    f[1] = 'M';
    put(f, 2, std::uint32_t(f.size()), 4);
    put(f, 10, std::uint32_t(pixelAt), 4);
    put(f, 14, 40, 4);
    put(f, 18, std::uint32_t(w), 4);
    put(f, 22, std::uint32_t(h), 4);
    put(f, 26, 1, 2);
    put(f, 28, std::uint32_t(bits), 2);
    put(f, 38, std::uint32_t(pelsPerMeter), 4);
    put(f, 42, std::uint32_t(pelsPerMeter), 4);
    for (int i = 0; i < colours; ++i)
        for (int c = 0; c < 3; ++c)
            f[54 + 4 * std::size_t(i) + std::size_t(c)] = std::uint8_t(i);
    for (std::size_t i = pixelAt; i < f.size(); ++i)
        f[i] = std::uint8_t(i * 37);
    return f;
}

class InfoWindowFixture : public ::testing::Test {
protected:
    InfoWindowFixture() {
        fs::create_directories(dir / "prog");
        fs::create_directories(dir / "pics");
        program = (dir / "prog").string() + "/";
        pics = (dir / "pics").string() + "/";
        initFolderPaths(app.folders, program, dir.string());
        app.info.comments.folder = program;
        registerInfoForms(t.tk);
        app.core.Bitmap[26] = t.tk.loadResourceBitmap("INFOG");
        t.tk.setEventProcedure([this](ui::Event& e) { procedure(e); });
    }

    // What the core's command table does for the window's events.
    void procedure(ui::Event& e) {
        if (e.procedure == "BUTTON6_ON")
            INFOOK(app);
        else if (e.procedure == "BUTTON7_ON")
            INFOCLOSE(app);
        else if (e.procedure == "FORM7_QUERYCLOSE")
            INFOQUERYCLOSE(app);
    }
    void deliverAll() {
        while (t.tk.deliverEvent()) {
        }
    }

    std::string writeFile(const std::string& name, const Bytes& bytes) {
        const std::string path = pics + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // An entry as the folder scan leaves it: no picture facts yet.
    ImageEntry scanned(const std::string& name) const {
        ImageEntry e;
        e.folder = pics;
        e.fileName = name;
        e.fileSize = std::int64_t(fs::file_size(pics + name));
        return e;
    }

    ui::Handle window() const { return app.core.WindowHandle[WinInfo]; }
    ui::Handle edit9() const { return app.core.EditHandle[9]; }
    int form7Windows() const {
        int n = 0;
        for (ui::Handle h : t.tk.windows())
            n += t.tk.formName(h) == "FORM7";
        return n;
    }

    // True when the window shows exactly `text` in the value box of row y: the box is compared
    // with the background with that text drawn on it in the window's font.
    bool rowShows(int y, const std::string& text) {
        ui::Toolkit& tk = t.tk;
        const ui::Rect c = tk.clientRect(window());
        const ui::Handle ref = tk.newBitmap(c.w, c.h);
        tk.drawBitmap(ref, app.core.Bitmap[26], 0, -1);
        tk.setFont(ref, tk.font(window()));
        tk.drawText(ref, 114, y, text, 0x000000);
        bool same = true;
        for (int yy = y - 1; yy < y + 17 && same; ++yy)
            for (int x = 111; x < 315 && same; ++x)
                same = tk.pixel(ref, x, yy) == tk.pixel(window(), x, yy);
        tk.deleteBitmap(ref);
        return same;
    }

    testsupport::TempFolder temp{"infowin"};
    fs::path dir = temp.path();
    std::string program, pics;
    ui::TestToolkit t;
    App app{t.tk};
};

} // namespace infotest
