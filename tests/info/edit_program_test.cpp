// The paint program: the desktop's default for bitmaps only when it is an editor.
#include "info/EditProgram.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Points the desktop lookup at a temporary folder through the environment of the whole test
// process, and puts the old values back afterwards so that later tests are not affected.
class EditProgram : public ::testing::Test {
protected:
    testsupport::TempFolder dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    EditProgram() {
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME",
                                 "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "PATH"}) {
            // The old value is copied before setenv can invalidate the pointer. An unset variable
            // is kept as nullopt, apart from one that is set but empty.
            const char* old = std::getenv(name);
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("XDG_DATA_HOME", (fs::path(dir.path()) / "data").c_str(), 1);
        // The folder "none" is not created, so programs installed on the machine cannot influence
        // the result.
        setenv("XDG_DATA_DIRS", (fs::path(dir.path()) / "none").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (fs::path(dir.path()) / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (fs::path(dir.path()) / "none").c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "", 1);
        setenv("PATH", "/usr/bin:/bin", 1);
        fs::create_directories(fs::path(dir.path()) / "data/applications");
        fs::create_directories(fs::path(dir.path()) / "config");
    }
    ~EditProgram() override {
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

    // Writing an id again replaces its entry. The temporary stream closes at the end of the
    // statement, so the file is complete before a lookup reads it. Empty categories leave the
    // whole line out.
    void entry(const std::string& id, const std::string& categories) {
        std::ofstream(fs::path(dir.path()) / "data/applications" / id)
            << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=sh %f\n"
            << (categories.empty() ? "" : "Categories=" + categories + "\n");
    }
};

TEST_F(EditProgram, TheDefaultIsTakenOnlyWhenItEditsPictures) {
    // The program expected whenever the default is refused.
    entry("org.kde.kolourpaint.desktop", "Qt;KDE;Graphics;RasterGraphics;");
    std::ofstream(fs::path(dir.path()) / "config/mimeapps.list")
        << "[Default Applications]\nimage/bmp=default.desktop;\n";
    struct Case {
        const char* categories;
        bool taken;
    };
    // Viewer rules a program out even beside RasterGraphics, and Graphics alone is not enough.
    for (const Case& c :
         {Case{"Graphics;RasterGraphics;", true}, Case{"GTK;Graphics;2DGraphics;", true},
          Case{"GNOME;GTK;Graphics;2DGraphics;RasterGraphics;Viewer;", false},
          Case{"Graphics;Viewer;Photography;", false}, Case{"Graphics;", false}, Case{"", false}}) {
        // Each case rewrites the same file within one process, so the lookup has to read the
        // entries afresh on every call; a remembered first answer would fail the third case.
        entry("default.desktop", c.categories);
        const std::optional<info::PaintProgram> p = info::findPaintProgram();
        // Stops the test here, since the next check dereferences both p and its entry.
        ASSERT_TRUE(p && p->entry) << c.categories;
        EXPECT_EQ(p->entry->id, c.taken ? "default.desktop" : "org.kde.kolourpaint.desktop")
            << c.categories;
    }
}

} // namespace
