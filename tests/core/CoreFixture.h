#pragma once
// A fresh App on the offscreen toolkit, with a temporary program folder and home folder.
#include "core/App.h"
#include "core/CommandTable.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
#include "support/BitmapFile.h"
#include "support/TempFolder.h"
#include "ui/TestToolkit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

using testsupport::TempFolder;

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A 2 x 2 24-bit bitmap file.
inline std::string tinyBmp() {
    testsupport::BmpSpec s;
    s.width = s.height = 2;
    s.pelsPerMeter = 0;
    for (int row = 0; row < 2; ++row)
        s.pixels.insert(s.pixels.end(), {0x20, 0x40, 0x60, 0xa0, 0xc0, 0xe0, 0, 0});
    const std::vector<std::uint8_t> b = testsupport::makeBmp(s);
    return std::string(b.begin(), b.end());
}

struct CoreFixture {
    TempFolder program;
    TempFolder home;
    ui::TestToolkit t;
    App app{t.tk};

    CoreFixture() {
        setenv("HOME", home.path().c_str(), 1);
        connectErrorHandler(app);
        t.tk.setEventProcedure([this](ui::Event& e) { RUNPROCEDURE(app, e); });
    }

    // Passes of the main loop until the program ends: its exit status, or -1 while it goes on.
    int passesUntilEnd() {
        try {
            for (int pass = 0; pass < 20; ++pass)
                MAINPASS(app);
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        return -1;
    }
};
