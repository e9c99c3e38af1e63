#pragma once
// The image window on the offscreen toolkit with a stand-in paint program: a shell script found
// through a desktop entry that the XDG folders of the test name as the default for bitmaps. The
// script records its arguments, saves each picture the test leaves as "save.bmp" over the file
// it was given (a piece first, then the whole), saves "last.bmp" and ends at once, and ends when
// "quit" appears.
#include "core/CommandTable.h"
#include "info/Edit.h"
#include "viewer/ViewerFixture.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace edit_test {

namespace fs = std::filesystem;

inline constexpr const char* kStub = R"(#!/bin/sh
ctl=$(dirname "$0")
printf '%s\n' "$@" > "$ctl/args.tmp" && mv "$ctl/args.tmp" "$ctl/args"
for target; do :; done
n=0
while [ "$n" -lt 600 ]; do
  if mv "$ctl/save.bmp" "$ctl/taken.bmp" 2>/dev/null; then
    head -c 60 "$ctl/taken.bmp" > "$target"
    sleep 0.3
    cat "$ctl/taken.bmp" > "$target"
    rm -f "$ctl/taken.bmp"
  fi
  if [ -e "$ctl/last.bmp" ]; then
    cat "$ctl/last.bmp" > "$target"
    exit 0
  fi
  [ -e "$ctl/quit" ] && exit 0
  n=$((n + 1))
  sleep 0.05
done
)";

class EditTest : public viewer_test::ViewerTest {
protected:
    fs::path stubFolder; // also the script's control folder
    int takebacks = 0;   // command 80 handled while the edit was open
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;

    EditTest() {
        stubFolder = dir / "my \"paint\" tools";
        fs::create_directories(stubFolder);
        fs::create_directories(dir / "tmp");
        setEnv("TMPDIR", (dir / "tmp").string());
        setEnv("XDG_DATA_HOME", (dir / "data").string());
        setEnv("XDG_DATA_DIRS", (dir / "none").string());
        setEnv("XDG_CONFIG_HOME", (dir / "config").string());
        setEnv("XDG_CONFIG_DIRS", (dir / "none").string());
        setEnv("XDG_CURRENT_DESKTOP", "");
        setEnv("PATH", "/usr/bin:/bin");
        app.info.edit.QuietMs = 100;
        t.tk.setEventProcedure([this](ui::Event& e) { RUNPROCEDURE(app, e); });
    }
    ~EditTest() override {
        quit();
        runUntil([this] { return app.info.edit.Released.empty() && !anyServerRunning(); });
        releaseEditObjects(app);
        for (auto it = savedEnv.rbegin(); it != savedEnv.rend(); ++it)
            it->second ? setenv(it->first.c_str(), it->second->c_str(), 1)
                       : unsetenv(it->first.c_str());
    }

    void setEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    static void writeText(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

    // The stand-in, named the default application for bitmaps.
    void installStub() {
        const fs::path script = stubFolder / "stub paint";
        writeText(script, kStub);
        fs::permissions(script, fs::perms::owner_all);
        // Desktop-entry escaping: "\\" in the file is one backslash, which escapes the quote.
        std::string quoted;
        for (char c : script.string())
            quoted += c == '"' ? std::string("\\\\\"") : std::string(1, c);
        writeText(dir / "data/applications/stub-paint.desktop",
                  "[Desktop Entry]\nType=Application\nName=Stub Paint\n"
                  "Categories=Graphics;RasterGraphics;\nExec=\"" +
                      quoted + "\" --edit %f\n");
        writeText(dir / "config/mimeapps.list",
                  "[Default Applications]\nimage/bmp=stub-paint.desktop;\n");
    }

    bool anyServerRunning() {
        for (OleClient& c : app.info.edit.Client)
            if (c.server && c.server->running())
                return true;
        return false;
    }

    // One pass of the main loop as far as editing takes part in it.
    void pass() {
        if (t.tk.eventPending()) {
            app.core.CommandCode = 0;
            t.tk.deliverEvent();
            if (app.core.CommandCode == 80 && editOpen(app)) {
                EDITTAKEBACK(app);
                ++takebacks;
            }
        } else {
            t.tk.waitForEvent(10);
        }
        EDITWATCH(app);
        EDITWATCHEND(app);
    }

    // Passes until done() or about fifteen seconds.
    bool runUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pass();
        }
        return true;
    }

    // Waits, without passes of the loop, until done() or about fifteen seconds.
    static bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1500 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }

    // The process has ended and is not reaped yet.
    static bool zombie(int pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        const std::size_t close = stat.rfind(')');
        return close != std::string::npos && stat.compare(close, 3, ") Z") == 0;
    }

    // The stand-in's arguments, once it has started.
    std::vector<std::string> stubArguments() {
        const fs::path args = stubFolder / "args";
        EXPECT_TRUE(runUntil([&] { return fs::exists(args); })) << "the stand-in did not start";
        std::ifstream in(args);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The stand-in saves the picture (name: "save.bmp", or "last.bmp" to end right after).
    void stubSaves(const std::vector<std::uint8_t>& bmp, const std::string& name = "save.bmp") {
        const fs::path tmp = stubFolder / "picture.tmp";
        std::ofstream(tmp, std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        fs::rename(tmp, stubFolder / name);
    }

    // The stand-in has taken the last save left and written it whole. It takes a save by renaming
    // it, so that a save left while it still writes the one before is never lost.
    bool saveWritten() const {
        return !fs::exists(stubFolder / "save.bmp") && !fs::exists(stubFolder / "taken.bmp");
    }

    void quit() { writeText(stubFolder / "quit", ""); }

    // The picture shown in the image window, as colours, equals the painter's.
    void expectShown(int w, int h, const viewer_test::Painter& paint) {
        const ViewerState& v = app.viewer;
        ASSERT_EQ(v.ShownWidth, w);
        ASSERT_EQ(v.ShownHeight, h);
        for (auto [x, y] :
             {std::pair{0, 0}, {w - 1, 0}, {3, h - 1}, {w / 2, h / 2}, {w - 1, h - 1}})
            EXPECT_EQ(t.tk.pixel(window(), v.X0 + x, v.Y0 + y), paint(x, y)) << x << "," << y;
    }

    void expectFile(const std::string& path, int w, int h, const viewer_test::Painter& paint) {
        const ui::Handle b = t.tk.loadBitmapFile(path);
        ASSERT_NE(b, 0) << path;
        EXPECT_EQ(t.tk.surface(b).width, w);
        EXPECT_EQ(t.tk.surface(b).height, h);
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {2, h - 1}, {w / 2, h / 2}})
            EXPECT_EQ(t.tk.pixel(b, x, y), paint(x, y)) << x << "," << y;
        t.tk.deleteBitmap(b);
    }
};

// The edited pictures: the checker inverted, in sizes other than the original's.
inline std::uint32_t inverted(int x, int y) {
    return 0xFFFFFF ^ viewer_test::checker(x, y);
}
inline std::uint32_t stripes(int x, int) {
    return x % 2 ? 0x102030 : 0xC0B0A0;
}

} // namespace edit_test
