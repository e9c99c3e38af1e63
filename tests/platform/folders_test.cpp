/*
 * Checks how work folders are chosen and removed, using real folders, links, modes and times under
 * one temporary root. Tests build a layout with folder, file and age, call the platform function,
 * then look at what still exists. Removal is tested against links that lead outside the tree, and
 * parent folders against their modes and the shared flag. TearDown removes the root whatever the
 * result.
 */
#include "platform/Folders.h"

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "folders-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The mode is set with chmod because the umask would cut bits such as 0777 at creation.
    // Missing parents are created too, but keep their default mode.
    std::string folder(const std::string& name, mode_t mode = 0700) const {
        const fs::path p = root_ / name;
        fs::create_directories(p);
        chmod(p.c_str(), mode);
        return p.string();
    }
    std::string file(const std::string& name) const {
        const fs::path p = root_ / name;
        std::ofstream(p) << "precious";
        return p.string();
    }
    // Sets the modification time one hour back and leaves the access time alone. With
    // AT_SYMLINK_NOFOLLOW a link is aged itself, not its target. Call it last, since adding a file
    // to a folder renews the folder's time.
    void age(const std::string& path) const {
        const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
    }
    fs::path root_;
};

// Links put in the folder's place or inside it lead the removal nowhere else.
TEST_F(FoldersTest, RemovalNeverFollowsALink) {
    const std::string outside = folder("outside");
    const std::string kept = file("outside/kept.txt");
    const std::string work = folder("work");
    folder("work/sub/deeper");
    file("work/sub/deeper/a.bmp");
    fs::create_directory_symlink(outside, root_ / "work/sub/link");
    platform::removeFolderTree(work + "/");
    EXPECT_FALSE(fs::exists(work));
    EXPECT_TRUE(fs::exists(kept));

    fs::create_directory_symlink(outside, root_ / "swapped");
    // A trailing slash makes the system resolve a link to its target, so each spelling is tried.
    for (const char* spelling : {"swapped", "swapped/", "swapped//"})
        platform::removeFolderTree((root_ / spelling).string());
    EXPECT_TRUE(fs::exists(kept)) << "a link in the folder's place is not followed";
    EXPECT_TRUE(fs::is_symlink(root_ / "swapped"));
}

TEST_F(FoldersTest, OnlyFoldersNobodyElseControlsAreParents) {
    struct Case {
        std::string path;
        bool shared;
        bool safe;
    };
    const std::string own = folder("own", 0700);
    const std::string everyone = folder("everyone", 0777);
    const std::string group = folder("group", 0770);
    fs::create_directory_symlink(own, root_ / "link");
    struct stat tmp {};
    stat("/tmp", &tmp);
    // The expected result for /tmp depends on the machine: it is accepted as shared just when root
    // owns it and the sticky bit is set.
    const bool tmpIsShared = tmp.st_uid == 0 && (tmp.st_mode & S_ISVTX) != 0;
    const Case cases[] = {
        {own, false, true},
        {own + "/", false, true},
        {everyone, false, false},
        {everyone, true, false}, // writable by others and not sticky
        {group, false, false},
        {(root_ / "link").string(), false, false},
        {(root_ / "missing").string(), false, false},
        {"/tmp", true, tmpIsShared},
        {"/tmp", false, false}, // everyone may write it
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::isSafeParent(c.path, c.shared), c.safe) << c.path << " " << c.shared;
}

TEST_F(FoldersTest, AnUnsafeTemporaryFolderIsPassedOver) {
    const char* old = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer from getenv; old is later
    // compared with null only.
    const std::string kept = old ? old : "";
    const std::string own = folder("own", 0700);
    setenv("TMPDIR", own.c_str(), 1);
    EXPECT_EQ(platform::temporaryFolder(), own + "/");
    setenv("TMPDIR", folder("everyone", 0777).c_str(), 1);
    EXPECT_EQ(platform::temporaryFolder(), "/tmp/");
    setenv("TMPDIR", "relative", 1);
    EXPECT_EQ(platform::temporaryFolder(), "/tmp/");
    if (old)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

// Only our own folders of the exact name, left a while ago and not in use, are removed.
TEST_F(FoldersTest, StaleFoldersOfOursGoAndNothingElse) {
    const std::string parent = folder("run");
    const auto make = [&](const std::string& name, bool old) {
        const std::string path = folder("run/" + name);
        file("run/" + name + "/WK@OT_F1.BMP");
        if (old)
            age(path);
        return path;
    };
    // A matching name is the prefix plus six characters, as in Ab12Cd. Ab12C has five and
    // edit-Ab12Cd has eleven, so those two stay despite their age.
    const std::string stale = make("lumicade-Ab12Cd", true);
    const std::string fresh = make("lumicade-Fresh1", false);
    const std::string inUse = make("lumicade-InUse1", true);
    const std::string edit = make("lumicade-edit-Ab12Cd", true);
    const std::string other = make("lumicade-Ab12C", true);
    platform::markFolderInUse(inUse);
    // Aged again after marking, so that the mark and not a recent time is what keeps this folder.
    age(inUse);
    const std::string outside = folder("outside");
    file("outside/kept.txt");
    fs::create_directory_symlink(outside, root_ / "run/lumicade-Link12");
    age((root_ / "run/lumicade-Link12").string());

    platform::removeStaleFolders(parent, "lumicade-");
    EXPECT_FALSE(fs::exists(stale));
    for (const auto& kept : {fresh, inUse, edit, other})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::exists(root_ / "outside/kept.txt"));
    EXPECT_TRUE(fs::is_symlink(root_ / "run/lumicade-Link12"));
    platform::removeFolderTree(inUse); // releases the mark too
    EXPECT_FALSE(fs::exists(inUse));
}

} // namespace
