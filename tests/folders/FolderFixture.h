#pragma once
// A fresh App on the offscreen toolkit, with its program and home folders in a temporary tree.
#include "FolderTestSupport.h"
#include "core/App.h"
#include "folders/WorkFiles.h"
#include "ui/TestToolkit.h"

#include <gtest/gtest.h>

namespace folderstest {

class FolderFixture : public ::testing::Test {
protected:
    FolderFixture() { initFolderPaths(a.folders, tree.folder("prog") + "/", tree.folder("home")); }

    App& app() { return a; }
    FolderState& st() { return a.folders; }
    const FolderState& st() const { return a.folders; }
    ui::ScriptedDesk& desk() { return t.desk; }

    // Texts of the message boxes shown so far.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const ui::DialogRecord& r : t.desk.shown()) {
            if (r.kind == ui::DialogKind::MessageBox)
                texts.push_back(r.text);
        }
        return texts;
    }

    TempTree tree;
    ui::TestToolkit t;
    App a{t.tk};
};

} // namespace folderstest
