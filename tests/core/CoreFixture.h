#pragma once
// A fresh App on the offscreen toolkit, with a temporary program folder and home folder.
#include "core/App.h"
#include "core/CommandTable.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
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
    std::string b("BM", 2);
    auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    put(14 + 40 + 16, 4);
    put(0, 4);
    put(14 + 40, 4);
    put(40, 4);
    put(2, 4);
    put(2, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i)
        put(0, 4);
    for (int row = 0; row < 2; ++row)
        b += std::string("\x20\x40\x60\xa0\xc0\xe0\0\0", 8);
    return b;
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
