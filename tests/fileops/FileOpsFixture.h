#pragma once
// A program on the offscreen toolkit with the thumbnail, image, information and confirmation
// windows' templates, a program folder, a source and a destination folder of real files.
//
// The confirmation window's questions run their own event loop; a test plays the user there with
// act(): each action runs when the loop delivers the next event, in order, one per delivery.
#include "core/App.h"
#include "core/CommandTable.h"
#include "core/ErrorHandler.h"
#include "core/Forms.h"
#include "core/Wiring.h"
#include "fileops/Forms.h"
#include "folders/WorkFiles.h"
#include "imaging/PluginNotice.h"
#include "info/Forms.h"
#include "support/StartupParts.h"
#include "support/TempFolder.h"
#include "thumbs/Forms.h"
#include "thumbs/ThumbWindow.h"
#include "ui/ScriptedDesk.h"
#include "ui/Toolkit.h"
#include "ui/resources/DeliveredFiles.h"
#include "viewer/Forms.h"
#include "viewer/ImageWindow.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fileopstest {

namespace fs = std::filesystem;

using testsupport::TempFolder;

// The scripted desk, and a look at each message box as it comes up (before its answer).
class ActingDesk : public ui::ScriptedDesk {
public:
    std::function<void(const ui::DialogRecord&)> onMessage;
    ui::Answer messageBox(const ui::DialogRecord& shown) override {
        if (onMessage)
            onMessage(shown);
        return ui::ScriptedDesk::messageBox(shown);
    }
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The delete commands trash files: every test has a data home of its own for the Trash.
class PrivateTrash {
public:
    PrivateTrash() {
        if (const char* v = std::getenv("XDG_DATA_HOME"))
            saved_ = v;
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    }
    ~PrivateTrash() {
        saved_ ? setenv("XDG_DATA_HOME", saved_->c_str(), 1) : unsetenv("XDG_DATA_HOME");
    }
    PrivateTrash(const PrivateTrash&) = delete;
    PrivateTrash& operator=(const PrivateTrash&) = delete;

    std::string files() const { return data.folder() + "Trash/files/"; }
    std::string info() const { return data.folder() + "Trash/info/"; }

    TempFolder data{"data"};

private:
    std::optional<std::string> saved_;
};

class FileOpsTest : public ::testing::Test {
protected:
    FileOpsTest() {
        testsupport::startWindowParts(app, program);
        tk.setEventProcedure([this](ui::Event& e) { deliver(e); });
        connectErrorHandler(app);
        connectCoreHooks(app);
        app.thumbs.ShowOpened = [](App& a) { SHOWCURRENT(a); };
        app.thumbs.ShowListEntry = [](App& a) { SHOWIMAGE(a); };
    }

    // The user's next move inside the question loop.
    void act(std::function<void()> action) {
        actions.push_back(std::move(action));
        if (actions.size() == 1)
            postStep();
    }
    void press(const char* control) {
        act([this, control] { tk.click(copyPart(control)); });
    }

    ui::Handle copyWindow() { return app.core.WindowHandle[WinCopy]; }
    ui::Handle copyPart(const char* name) { return tk.control(copyWindow(), name); }

    // A 24-bit bitmap file of one colour.
    std::string writeBitmap(const std::string& folder, const std::string& name, ui::ColorRef colour,
                            int w = 40, int h = 30) {
        const ui::Handle b = tk.newBitmap(w, h, colour);
        tk.saveBitmapFile(b, folder + name);
        tk.deleteBitmap(b);
        return folder + name;
    }

    // The source folder shown in the thumbnail window.
    void showSource() {
        app.folders.FolderList = {source.folder()};
        app.folders.FolderCount = 1;
        app.folders.FolderIndex = 0;
        SHOWFOLDER(app);
    }

    int indexOf(const std::string& name) const {
        for (int i = 0; i < app.folders.ImageCount; ++i)
            if (app.folders.ImageList[i].fileName == name)
                return i;
        return -1;
    }
    void mark(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const int i = indexOf(n);
            ASSERT_GE(i, 0) << n;
            app.folders.ImageList[i].mark = 1;
        }
    }

    std::vector<ui::DialogRecord> shownOf(ui::DialogKind kind) const {
        std::vector<ui::DialogRecord> out;
        for (const ui::DialogRecord& r : desk.shown())
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }
    std::vector<ui::DialogRecord> messageBoxes() const {
        return shownOf(ui::DialogKind::MessageBox);
    }

    PrivateTrash trash;
    TempFolder program{"prog"};
    TempFolder source{"src"};
    TempFolder target{"dst"};
    ActingDesk desk;
    std::unique_ptr<ui::Toolkit> owned = ui::Toolkit::createForTests(desk);
    ui::Toolkit& tk = *owned;
    App app{tk};
    std::deque<std::function<void()>> actions;
    int questionsSeen = 0;

private:
    void postStep() {
        ui::Event e;
        e.kind = ui::EventKind::Updated;
        e.source = "FILEOPSTEST";
        tk.postEvent(e);
    }
    void deliver(ui::Event& e) {
        if (e.procedure != "FILEOPSTEST_UPDATED") {
            RUNPROCEDURE(app, e);
            return;
        }
        auto action = std::move(actions.front());
        actions.pop_front();
        action();
        if (!actions.empty())
            postStep();
    }
};

} // namespace fileopstest
