/*
 * Starts the program on temporary home and program folders and follows its folder list through
 * FOLFIL.dat. The list is searched for on a first start, loaded on the next, and searched again
 * when the file is damaged; closing the folder window saves the selection. The bytes are checked
 * directly: a 16-bit index and a 16-bit count, low byte first, then for each folder a 16-bit
 * length and the path with its final slash.
 */
#include "CoreFixture.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
#include "core/Startup.h"
#include "ui/Toolkit.h"

#include <gtest/gtest.h>

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// STARTUP is left to the tests, so that they can put a list file in place first. The notes folder
// holds no image and must not be counted.
struct StartFixture : CoreFixture {
    StartFixture() {
        writeBytes(home / "photos/a.bmp", tinyBmp());
        writeBytes(home / "photos/trip/b.bmp", tinyBmp());
        writeBytes(home / "notes/readme.txt", "text");
    }
    fs::path folderListFile() const { return program / "FOLFIL.dat"; }
    ui::Handle folderWindow() const { return app.core.WindowHandle[WinFolder]; }
};

} // namespace

TEST(Startup, FirstStartSearchesHomeAndSavesTheList) {
    StartFixture f;
    STARTUP(f.app, f.program.folder());

    EXPECT_EQ(f.app.core.ImageBackColour, 0xFF0000u);
    EXPECT_EQ(f.app.core.ScreenDepth, 32);
    EXPECT_NE(f.app.core.Bitmap[16], 0);
    EXPECT_EQ(f.app.folders.FolderCount, 2);
    EXPECT_EQ(f.t.tk.text(f.folderWindow()), "フォルダウィンドウ - フォルダ総数＝2");
    ASSERT_TRUE(fs::exists(f.folderListFile()));

    const std::string photos = f.home.folder() + "photos/";
    const std::string trip = photos + "trip/";
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    std::string expected("\0\0\2\0", 4);
    for (const std::string& p : {photos, trip})
        expected += std::string(1, char(p.size())) + '\0' + p;
    EXPECT_EQ(readAll(f.folderListFile()), expected);

    const ui::Handle combo = f.app.core.ComboHandle[1];
    ASSERT_EQ(f.t.tk.comboCount(combo), 2);
    EXPECT_EQ(f.t.tk.comboItem(combo, 1), trip.substr(0, trip.size() - 1));
}

TEST(Startup, SecondStartLoadsTheListAndExitSavesTheSelection) {
    StartFixture f;
    STARTUP(f.app, f.program.folder());
    f.app.folders.FolderIndex = 1;
    f.t.tk.requestClose(f.folderWindow());
    EXPECT_EQ(f.passesUntilEnd(), 0);
    EXPECT_EQ(readAll(f.folderListFile()).substr(0, 2), std::string("\1\0", 2));

    // A second program with its own toolkit shares only the program folder, so the selection can
    // reach it only through the file.
    ui::TestToolkit again;
    App second(again.tk);
    again.tk.setEventProcedure([&](ui::Event& e) { RUNPROCEDURE(second, e); });
    STARTUP(second, f.program.folder());
    EXPECT_EQ(second.folders.FolderCount, 2);
    EXPECT_EQ(second.folders.FolderIndex, 1);
    EXPECT_EQ(again.tk.comboSelected(second.core.ComboHandle[1]), 1);
}

TEST(Startup, VanishedSelectionFallsBackToTheFirstFolder) {
    StartFixture f;
    const std::string gone = f.home.folder() + "gone/";
    const std::string photos = f.home.folder() + "photos/";
    // Index 1 of 2 selects gone/, which is not on the disk. It loses the selection but stays in
    // the list.
    std::string bytes("\1\0\2\0", 4);
    for (const std::string& p : {photos, gone})
        bytes += std::string(1, char(p.size())) + '\0' + p;
    writeBytes(f.folderListFile(), bytes);

    STARTUP(f.app, f.program.folder());
    EXPECT_EQ(f.app.folders.FolderIndex, 0);
    EXPECT_EQ(f.app.folders.FolderCount, 2);
}

TEST(Startup, DamagedListIsSearchedAgain) {
    StartFixture f;
    // The header promises five folders, but the file ends inside the first length.
    writeBytes(f.folderListFile(), std::string("\0\0\5\0\3", 5));
    f.t.desk.queueAnswer(ui::Answer::Ok); // the damaged list is told and kept aside
    STARTUP(f.app, f.program.folder());
    EXPECT_EQ(readAll(f.program / "FOLFIL.dat.damaged"), std::string("\0\0\5\0\3", 5));
    EXPECT_EQ(f.app.folders.FolderCount, 2);
    // Header, two lengths, the home's path twice, then "photos/" (7) and "photos/trip/" (12).
    EXPECT_EQ(fs::file_size(f.folderListFile()),
              4u + 2 * 2 + (f.home.folder().size() * 2) + 7 + 12);
}
