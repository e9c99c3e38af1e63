#pragma once
// A fresh App on the offscreen toolkit, with a temporary program folder and home folder.
#include "core/App.h"
#include "core/CommandTable.h"
#include "ui/TestToolkit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "lumicade-core-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    std::string folder() const { return path_.string() + "/"; }

private:
    fs::path path_;
};

inline void writeBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

struct CoreFixture {
    TempFolder program;
    TempFolder home;
    ui::TestToolkit t;
    App app{t.tk};

    CoreFixture() {
        setenv("HOME", home.path().c_str(), 1);
        t.tk.setEventProcedure([this](ui::Event& e) { RUNPROCEDURE(app, e); });
    }
};
