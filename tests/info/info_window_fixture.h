#pragma once
// A fresh App on the offscreen toolkit with FORM7 and its background, a program folder that holds
// the comment store, and small image files made on the spot.
#include "core/App.h"
#include "folders/WorkFiles.h"
#include "info/Forms.h"
#include "info/InfoWindow.h"
#include "support/BitmapFile.h"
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

// An uncompressed bitmap file: 8 bits with a grey table, or 24 bits; pixels follow a pattern.
inline Bytes makeBmp(int w, int h, int bits, std::int32_t pelsPerMeter) {
    const int colours = bits == 8 ? 256 : 0;
    testsupport::BmpSpec s;
    s.width = w;
    s.height = h;
    s.bits = std::uint16_t(bits);
    s.pelsPerMeter = pelsPerMeter;
    for (int i = 0; i < colours; ++i)
        s.colours.insert(s.colours.end(), {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    const std::size_t pixelAt = 54 + s.colours.size();
    s.pixels.resize(testsupport::rowBytes(bits, w) * std::size_t(h));
    for (std::size_t i = 0; i < s.pixels.size(); ++i)
        s.pixels[i] = std::uint8_t((pixelAt + i) * 37);
    return testsupport::makeBmp(s);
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
