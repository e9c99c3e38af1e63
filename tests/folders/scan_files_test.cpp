/*
 * Checks the scan of one folder into the image list, and the notice about files whose loader
 * plug-in is absent. Each scan first runs PLUGCHECK, which records the plug-ins present in the
 * program folder, then SCANFILES, which uses that record to decide whether a file is listed or
 * only counted for the notice. The results stay in the shared state, so a second scan in the same
 * test starts from what the first one left.
 */
#include "FolderFixture.h"
#include "folders/FolderScan.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ScanFiles : public folderstest::FolderFixture {
protected:
    // Scans the folder at relative (made if needed) after PLUGCHECK.
    void scan(const std::string& relative) {
        // PLUGCHECK has to run before SCANFILES, or plug-ins the test has just laid down would not
        // be known. The folder is given with its closing slash, the form the folder list uses.
        st().FolderList = {tree.folder(relative) + "/"};
        st().FolderCount = 1;
        st().FolderIndex = 0;
        PLUGCHECK(app());
        SCANFILES(app());
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        // ImageList can be longer than ImageCount, so only the first ImageCount entries are read.
        // Sorting makes the comparison independent of the order in which the directory yields its
        // files.
        for (int i = 0; i < st().ImageCount; ++i)
            names.push_back(st().ImageList[std::size_t(i)].fileName);
        std::sort(names.begin(), names.end());
        return names;
    }
    int formatOf(const std::string& name) const {
        for (int i = 0; i < st().ImageCount; ++i) {
            if (st().ImageList[std::size_t(i)].fileName == name)
                return st().ImageList[std::size_t(i)].format;
        }
        // -1 marks a name that is not listed, distinct from format 0.
        return -1;
    }
};

TEST_F(ScanFiles, ListsImageFilesAndSkipsTheRest) {
    tree.file("f/photo.JPG");
    tree.file("f/photo.2005.jpg");
    tree.file("f/IMG.edited.JPG");
    tree.file("f/image.xpm");
    tree.file("f/WK@IN_F1.old.bmp"); // a work file by its base name
    tree.file("f/icjpg1.bmp.bmp");
    tree.file("f/x.xpm@");
    tree.file("f/a.bmp", "");
    tree.folder("f/b.bmp");
    tree.file("f/WK@OT_F1.BMP");
    tree.file("f/icbmp1.bmp");
    tree.file("f/wk@ot_f1.bmp");
    tree.file("f/c.png");
    tree.file("f/notes.txt");
    tree.file("prog/IFXPM.SPI"); // found whatever its spelling
    scan("f");
    EXPECT_EQ(listed(), (std::vector<std::string>{"IMG.edited.JPG", "c.png", "photo.2005.jpg",
                                                  "photo.JPG", "wk@ot_f1.bmp", "x.xpm@"}));
    EXPECT_EQ(formatOf("photo.JPG"), 2);
    EXPECT_EQ(formatOf("photo.2005.jpg"), 2);
    EXPECT_EQ(formatOf("x.xpm@"), 22);
    EXPECT_EQ(st().CurrentFolder, tree.path("f"));
    EXPECT_EQ(st().PluginNoticeCount, 0);
}

TEST_F(ScanFiles, FillsFolderNameSizeAndLocalTime) {
    std::string path = tree.file("f/a.gif", "12345");
    ASSERT_TRUE(testsupport::setLocalFileTime(path, 2005, 3, 7, 9, 5, 0));
    // A mark left over from an earlier list must be cleared when the entry is filled again.
    st().ImageList[0].mark = 1;
    scan("f");
    ASSERT_EQ(st().ImageCount, 1);
    const ImageEntry& e = st().ImageList[0];
    EXPECT_EQ(e.folder, tree.path("f") + "/");
    EXPECT_EQ(e.fileName, "a.gif");
    EXPECT_EQ(e.fileSize, 5);
    EXPECT_EQ((std::vector<int>{e.year, e.month, e.day, e.hour, e.minute, e.second}),
              (std::vector<int>{2005, 3, 7, 9, 5, 0}));
    EXPECT_EQ(e.mark, 0);
    EXPECT_EQ(e.format, 4);
}

TEST_F(ScanFiles, FilesOfAMissingPlugInAreCountedForTheNotice) {
    tree.file("f/a.tga");
    tree.file("f/b.bmp");
    tree.file("f/c.TIF");
    tree.file("g/d.bmp");
    desk().queueAnswer(ui::Answer::Ok);
    scan("f");
    EXPECT_EQ(listed(), std::vector<std::string>{"b.bmp"});
    EXPECT_EQ(st().PluginNoticeCount, 2);
    EXPECT_EQ(st().PluginNoticeFolder, tree.path("f"));
    // Only the first PluginNoticeCount entries of the needed list are valid.
    std::vector<std::string> needed(st().PluginNeededList.begin(),
                                    st().PluginNeededList.begin() + st().PluginNoticeCount);
    std::sort(needed.begin(), needed.end());
    EXPECT_EQ(needed, (std::vector<std::string>{"a.tga", "c.TIF"}));
    ASSERT_EQ(desk().shown().size(), 1u);
    const ui::DialogRecord& shown = desk().shown()[0];
    EXPECT_EQ(shown.title, "プラグインの必要");
    EXPECT_EQ(shown.text,
              "このフォルダには画像ローダープラグインを必要とするファイルが\r "
              "2個在ります。フォルダウィンドウのメニューの「オプション」を参照下さい。");
    EXPECT_EQ(shown.buttons, ui::Buttons::Ok);
    EXPECT_EQ(shown.icon, ui::Icon::Warning);

    // Another folder without such files keeps the notice; the same folder without them clears it.
    scan("g");
    EXPECT_EQ(st().PluginNoticeCount, 2);
    std::filesystem::remove(tree.path("f/a.tga"));
    std::filesystem::remove(tree.path("f/c.TIF"));
    scan("f");
    EXPECT_EQ(st().PluginNoticeCount, 0);
    EXPECT_EQ(desk().shown().size(), 1u);
}

TEST_F(ScanFiles, PlugInFilePresentMakesItsFormatListed) {
    tree.file("f/a.tga");
    tree.file("prog/iftga.SPI");
    tree.folder("prog/ifTIFF6.spi"); // a folder is no plug-in
    tree.file("f/b.tif");
    desk().queueAnswer(ui::Answer::Ok);
    scan("f");
    EXPECT_EQ(listed(), std::vector<std::string>{"a.tga"});
    EXPECT_EQ(st().LoaderAvailable[8], 1);
    EXPECT_EQ(st().LoaderAvailable[16], 0);
    // Only b.tif is counted: a.tga found its plug-in despite the different case, but the folder
    // named like the other plug-in does not make format 16 available.
    EXPECT_EQ(st().PluginNoticeCount, 1);
}

TEST_F(ScanFiles, AMissingFolderGivesAnEmptyList) {
    tree.file("f/a.bmp");
    scan("f");
    ASSERT_EQ(st().ImageCount, 1);
    std::filesystem::remove_all(tree.path("f"));
    // SCANFILES is called directly, because scan() would create the folder again.
    SCANFILES(app());
    EXPECT_EQ(st().ImageCount, 0);
    EXPECT_EQ(st().CurrentFolder, tree.path("f"));
}

TEST_F(ScanFiles, ListGrowsBeyondItsFirstSize) {
    for (int i = 0; i < 1100; ++i)
        tree.file("big/" + std::to_string(i) + ".bmp");
    scan("big");
    EXPECT_EQ(st().ImageCount, 1100);
    // The vector's size is its room, not the number of images, so it may exceed ImageCount but
    // must not fall below it.
    EXPECT_GE(st().ImageList.size(), 1100u);
}

} // namespace
