/*
 * Checks the folder list first as bytes, through encode and decode, and then as a file that is
 * saved, loaded and repaired through the app's state. The layout is a selected index and a count
 * of two bytes each, low byte first, followed by each path with its length in two bytes. The file
 * tests prepare the state or the file, run one of the save or load commands and compare both
 * sides. Answers are queued only where a message box is due.
 */
#include "folders/FolderListFile.h"

#include "FolderFixture.h"

#include <gtest/gtest.h>

namespace {

using folderstest::readBytes;
using folderstest::writeBytes;
using Bytes = std::vector<std::uint8_t>;

// Joins number bytes and path text, so that the expected files can be written out piece by piece.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

TEST(FolderListBytes, ThreeFoldersEncodeAsLengthPrefixedPaths) {
    Bytes bytes = encodeFolderList(0, {"/h/a/", "/h/b/", "/h/b/c/"});
    EXPECT_EQ(
        bytes,
        concat(
            {{0, 0, 3, 0}, {5, 0}, text("/h/a/"), {5, 0}, text("/h/b/"), {7, 0}, text("/h/b/c/")}));
    // 4 bytes of header, then 2 + 5, 2 + 5 and 2 + 7 for the paths make 27.
    EXPECT_EQ(bytes.size(), 27u);
}

TEST(FolderListBytes, DecodeGivesBackWhatWasEncoded) {
    // The last path holds a byte that is not valid UTF-8. Linux allows such names, so paths must
    // pass through as raw bytes.
    std::vector<std::string> folders{"/home/u/写真/", "/x/", std::string("/bad\xff/", 6)};
    auto content = decodeFolderList(encodeFolderList(-2, folders));
    ASSERT_TRUE(content);
    // A negative index survives too: the coding does not judge the selection, which is left to the
    // load.
    EXPECT_EQ(content->selected, -2);
    EXPECT_EQ(content->folders, folders);
}

TEST(FolderListBytes, DamagedFilesAreRefused) {
    // Each entry breaks one rule: a header cut short, a negative count or length, fewer entries
    // than counted, or a text shorter than its length says.
    const Bytes damaged[] = {
        {},
        {0, 0, 1},
        {0, 0, 0xFF, 0xFF},                          // negative count
        concat({{0, 0, 2, 0}, {3, 0}, text("/a/")}), // second entry missing
        concat({{0, 0, 1, 0}, {9, 0}, text("/a/")}), // length past the end
        concat({{0, 0, 1, 0}, {0xFE, 0xFF}}),        // negative length
        {0, 0, 1, 0, 3},                             // half a length
    };
    for (const Bytes& b : damaged)
        EXPECT_FALSE(decodeFolderList(b)) << b.size();
    // Index 5 with no folders at all still decodes, since only the structure is checked here.
    EXPECT_TRUE(decodeFolderList({5, 0, 0, 0}));
}

class FolderListFile : public folderstest::FolderFixture {};

TEST_F(FolderListFile, SaveWritesTheListWithIndexZeroAndLoadReadsItBack) {
    std::string a = tree.folder("data/a") + "/", b = tree.folder("data/b") + "/";
    st().FolderList = {a, b};
    st().FolderCount = 2;
    // The second folder is selected, yet the save is to write 0 and set the state to 0 as well.
    st().FolderIndex = 1;
    FOLDERSAVE(app());
    EXPECT_EQ(st().FolderIndex, 0);
    Bytes saved = readBytes(st().Work.folderList);
    EXPECT_EQ(saved, encodeFolderList(0, {a, b}));

    st().FolderList.clear();
    st().FolderCount = 0;
    // A load must bring the scan root back to the home folder, whatever was picked before.
    st().ScanRoot = "/elsewhere";
    ASSERT_TRUE(FOLDERLOAD(app()));
    EXPECT_EQ(st().FolderList, (std::vector<std::string>{a, b}));
    EXPECT_EQ(st().FolderCount, 2);
    EXPECT_EQ(st().FolderIndex, 0);
    EXPECT_EQ(st().ScanRoot, st().HomeFolder);
    // Loading leaves the file as it was, byte for byte.
    EXPECT_EQ(readBytes(st().Work.folderList), saved);
}

TEST_F(FolderListFile, LoadFallsBackToTheFirstFolderForABadSelection) {
    std::string a = tree.folder("data/a") + "/", b = tree.folder("data/b") + "/";
    struct Case {
        std::int16_t stored;
        bool removeB;
        // With two folders, 1 is kept, while 2 and -1 are out of range and become 0. In the last
        // case index 1 is valid in the file, but its folder is gone from the disk.
        int expected;
    } cases[] = {{1, false, 1}, {2, false, 0}, {-1, false, 0}, {1, true, 0}};
    for (const Case& c : cases) {
        writeBytes(st().Work.folderList, encodeFolderList(c.stored, {a, b}));
        // The removal lasts for the rest of the loop, so this case has to stay the last one.
        if (c.removeB)
            std::filesystem::remove(tree.path("data/b"));
        ASSERT_TRUE(FOLDERLOAD(app()));
        EXPECT_EQ(st().FolderIndex, c.expected) << c.stored;
    }
}

TEST_F(FolderListFile, MissingOrDamagedFileLeavesTheListAlone) {
    st().FolderList = {"/keep/"};
    st().FolderCount = 1;
    st().ScanRoot = "/picked";
    EXPECT_FALSE(FOLDERLOAD(app()));
    // The header promises 4 folders and the first length 3 bytes, but the file ends there.
    writeBytes(st().Work.folderList, {0, 0, 4, 0, 3, 0});
    // Only the damaged file brings up a box; the missing one before it passed without an answer
    // queued.
    desk().queueAnswer(ui::Answer::Ok);
    EXPECT_FALSE(FOLDERLOAD(app()));
    // A failed load changes neither the list nor the count nor the scan root.
    EXPECT_EQ(st().FolderList, std::vector<std::string>{"/keep/"});
    EXPECT_EQ(st().FolderCount, 1);
    EXPECT_EQ(st().ScanRoot, "/picked");
}

// A damaged list is moved aside and told once: the next load finds no list and says nothing.
TEST_F(FolderListFile, ADamagedListIsKeptAsideAndToldOnce) {
    const Bytes damaged = {0, 0, 4, 0, 3, 0};
    writeBytes(st().Work.folderList, damaged);
    // The first name for a damaged list is taken already, so the new one must go to -2 and not
    // replace the older copy.
    writeBytes(st().Work.folderList + ".damaged", {1});
    desk().queueAnswer(ui::Answer::Ok);
    EXPECT_FALSE(FOLDERLOAD(app()));
    const std::string aside = st().Work.folderList + ".damaged-2";
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find(aside), std::string::npos) << messages()[0];
    // The damaged bytes are moved unchanged, so the user can still try to rescue them.
    EXPECT_EQ(readBytes(aside), damaged);
    EXPECT_FALSE(std::filesystem::exists(st().Work.folderList));
    EXPECT_FALSE(FOLDERLOAD(app()));
    EXPECT_EQ(messages().size(), 1u);
}

// A list write that a kill cut short leaves its temporary file; the next load removes it, and
// only it.
TEST_F(FolderListFile, ALoadRemovesWhatACutShortSaveLeft) {
    const std::string folder = st().Work.dataFolder;
    const std::string a = tree.folder("data/a") + "/";
    writeBytes(st().Work.folderList, encodeFolderList(0, {a}));
    // The two names differ only in the file they belong to; the second is some other file's
    // unfinished save.
    for (const char* name : {".~FOLFIL.dat.0a1b2c3d.tmp", ".~other.dat.0a1b2c3d.tmp"})
        writeBytes(folder + name, {1, 2});
    ASSERT_TRUE(FOLDERLOAD(app()));
    EXPECT_FALSE(std::filesystem::exists(folder + ".~FOLFIL.dat.0a1b2c3d.tmp"));
    EXPECT_TRUE(std::filesystem::exists(folder + ".~other.dat.0a1b2c3d.tmp"));
}

TEST_F(FolderListFile, AnEmptyListCountsAsNone) {
    // A well-formed file with a count of 0. The load returns false without a box, as no answer is
    // queued.
    writeBytes(st().Work.folderList, {0, 0, 0, 0});
    EXPECT_FALSE(FOLDERLOAD(app()));
}

TEST_F(FolderListFile, AFolderOfTheListsNameIsToldAndNothingIsSaved) {
    // A folder takes the place of the list file, so the write cannot succeed.
    std::filesystem::create_directory(st().Work.folderList);
    const std::string a = tree.folder("data/a") + "/";
    st().FolderList = {a};
    st().FolderCount = 1;
    desk().queueAnswer(ui::Answer::Ok);
    FOLDERSAVE(app());
    EXPECT_EQ(messages(),
              std::vector<std::string>{st().Work.folderList +
                                       " は同じ名前のフォルダがあるので保存出来ません。"});
    EXPECT_TRUE(std::filesystem::is_directory(st().Work.folderList));
    EXPECT_EQ(st().FolderList, std::vector<std::string>{a});
    // Neither this load nor the selection save shows another box: the count at the end is still 1.
    EXPECT_FALSE(FOLDERLOAD(app()));
    st().ScanRoot = st().HomeFolder;
    SELECTIONSAVE(app());
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(FolderListFile, SelectionIsSavedOnlyForTheHomeList) {
    Bytes original = encodeFolderList(0, {"/h/a/", "/h/b/"});
    writeBytes(st().Work.folderList, original);
    st().FolderIndex = 1;

    // The list on screen came from another root, so its index would mean nothing in the saved home
    // list.
    st().ScanRoot = tree.path("picked");
    SELECTIONSAVE(app());
    EXPECT_EQ(readBytes(st().Work.folderList), original);

    st().ScanRoot = st().HomeFolder;
    SELECTIONSAVE(app());
    Bytes expected = original;
    // Only the low byte of the index changes from 0 to 1; the folders stay as they were.
    expected[0] = 1;
    EXPECT_EQ(readBytes(st().Work.folderList), expected);
}

TEST_F(FolderListFile, SelectionSaveWritesNoMissingOrDamagedFile) {
    st().ScanRoot = st().HomeFolder;
    st().FolderIndex = 3;
    // With no list file there is nothing to change, and the save must not create one.
    SELECTIONSAVE(app());
    EXPECT_FALSE(std::filesystem::exists(st().Work.folderList));

    // Counts 2 folders but ends within the first length. The selection save leaves it as it is
    // instead of writing an index into it.
    Bytes damaged{0, 0, 2, 0, 5};
    writeBytes(st().Work.folderList, damaged);
    SELECTIONSAVE(app());
    EXPECT_EQ(readBytes(st().Work.folderList), damaged);
}

} // namespace
