/*
 * Checks how procedure names and window events turn into command codes, first by plain lookup with
 * commandCodeOf, then by sending hand-made events through RUNPROCEDURE and reading
 * app.core.CommandCode. The close and sort tests set CommandCode to 0 before each event, so that a
 * leftover code cannot pass for a new one.
 */
#include "CoreFixture.h"
#include "core/Forms.h"
#include "ui/Toolkit.h"

#include <gtest/gtest.h>

TEST(CommandTable, ProceduresStoreTheirCodes) {
    // A code of 0 means that the name gives no command, even where its form is like that of names
    // that do, as with F3M361_ON.
    const std::pair<const char*, int> cases[] = {
        {"COMBO1_CHANGE", 1}, {"OPENSUB_ON", 2},       {"GFIND_ON", 3},           {"OPTION_ON", 4},
        {"BUTTON5_ON", 27},   {"F3M37_ON", 400},       {"F3M354_ON", 44},         {"F3M365_ON", 45},
        {"F5M26_ON", 70},     {"OWARI_ON", 90},        {"FORM2_QUERYCLOSE", 100}, {"F3M361_ON", 0},
        {"FILE1_ON", 0},      {"FORM7_QUERYCLOSE", 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(commandCodeOf(name), code) << name;
}

TEST(CommandTable, CloseRequestsAreRefusedAndBecomeCommands) {
    CoreFixture f;
    // Procedure, expected cancel value, expected command. The two numbers differ for FORM3 and
    // FORM5, which refuse with a plain 1; FORM7 has neither, so its close goes ahead.
    const std::tuple<const char*, int, int> cases[] = {
        {"MAINFORM_QUERYCLOSE", 90, 90}, {"FORM3_QUERYCLOSE", 1, 93}, {"FORM5_QUERYCLOSE", 1, 95},
        {"FORM2_QUERYCLOSE", 100, 100},  {"FORM7_QUERYCLOSE", 0, 0},
    };
    for (const auto& [procedure, cancel, code] : cases) {
        f.app.core.CommandCode = 0;
        ui::Event e;
        e.kind = ui::EventKind::QueryClose;
        e.procedure = procedure;
        RUNPROCEDURE(f.app, e);
        EXPECT_EQ(e.cancel, cancel) << procedure;
        EXPECT_EQ(f.app.core.CommandCode, code) << procedure;
    }
}

TEST(CommandTable, DroppedFilesKeepTheFirstPathOnly) {
    CoreFixture f;
    ui::Event e;
    e.kind = ui::EventKind::DropFiles;
    e.procedure = "FORM3_DROPFILES";
    // A drop without files must give no command, and so no look at a first path that is not there.
    RUNPROCEDURE(f.app, e);
    EXPECT_EQ(f.app.core.CommandCode, 0);

    e.files = {"/a/first.jpg", "/a/second.jpg"};
    RUNPROCEDURE(f.app, e);
    EXPECT_EQ(f.app.core.CommandCode, 6);
    EXPECT_EQ(f.app.core.DroppedPath, "/a/first.jpg");
}

TEST(CommandTable, SortItemsActAsTwoRadioGroups) {
    CoreFixture f;
    ui::MenuItem sort{"f3m36", "SORT"};
    for (const char* n : {"f3m361", "f3m362", "f3m363", "f3m364", "f3m365"})
        sort.children.push_back(ui::MenuItem{n, n});
    // One item is checked in each group at the start: f3m361 of the first two, f3m363 of the last
    // three.
    sort.children[0].checked = sort.children[2].checked = true;
    f.t.tk.registerMenu({"SORTMENU", {sort}});
    ui::FormTemplate form;
    form.name = "SORTFORM";
    form.outer = {0, 0, 300, 200};
    form.menu = "SORTMENU";
    f.t.tk.registerForm(form);
    const ui::Handle w = f.t.tk.createWindow("SORTFORM");

    auto choose = [&](const char* item) {
        f.app.core.CommandCode = 0;
        ui::Event e;
        e.window = w;
        e.source = item;
        e.procedure = ui::procedureName(ui::EventKind::Click, item);
        RUNPROCEDURE(f.app, e);
        return f.app.core.CommandCode;
    };
    // Moves the check within the first group but gives no command, while f3m365 below does both.
    // Each choice must leave the other group's check where it was.
    EXPECT_EQ(choose("f3m362"), 0);
    EXPECT_FALSE(f.t.tk.menuChecked(w, "f3m361"));
    EXPECT_TRUE(f.t.tk.menuChecked(w, "f3m362"));
    EXPECT_TRUE(f.t.tk.menuChecked(w, "f3m363"));

    EXPECT_EQ(choose("f3m365"), 45);
    EXPECT_FALSE(f.t.tk.menuChecked(w, "f3m363"));
    EXPECT_FALSE(f.t.tk.menuChecked(w, "f3m364"));
    EXPECT_TRUE(f.t.tk.menuChecked(w, "f3m365"));
    EXPECT_TRUE(f.t.tk.menuChecked(w, "f3m362"));
}
