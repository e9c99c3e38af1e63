/*
 * Checks path splitting, errno mapping and file operations against real files on disk. A fixture
 * test fills its own temporary folder through write, calls the operation, then looks at contents,
 * metadata and the sorted list of names, where a leftover temporary file would show. Expected
 * failures go through codeOf, which turns a thrown PlatformError into a number to compare. Since
 * write itself runs on writeFileAtomic, a fault there also shows up in the setup of other tests.
 */
#include "platform/Error.h"
#include "platform/Files.h"
#include "support/FileTimes.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

class FilesTest : public ::testing::Test {
protected:
    // The name is joined to dir with no separator, so dir has to end in a slash. Errors from
    // writeFileAtomic pass through, which lets a test wrap this helper in codeOf.
    void write(const std::string& name, const std::string& text) {
        writeFileAtomic(dir + name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    std::string read(const std::string& name) {
        const auto bytes = readFile(dir + name);
        return std::string(bytes.begin(), bytes.end());
    }
    // ASSERT_TRUE returns from this helper alone: the failure is recorded, but the calling test
    // runs on.
    void stamp(const std::string& name, int y, int mo, int d, int h, int mi, int s) {
        ASSERT_TRUE(testsupport::setLocalFileTime(dir + name, y, mo, d, h, mi, s));
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir))
            out.push_back(e.path().filename().string());
        // directory_iterator promises no order, so sort before tests compare with a literal list.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Gives -1 when nothing is thrown, apart from the 0 that errorCodeForErrno gives for unmapped
    // errors. Exceptions of other types are not caught and fail the test.
    int codeOf(auto&& call) {
        try {
            call();
        } catch (const PlatformError& e) {
            return e.code();
        }
        return -1;
    }

    // Must stay declared before dir: members are initialised in declaration order, and dir takes
    // its value from this object.
    testsupport::TempFolder temp{"files"};
    std::string dir = temp.folder();
};

// The last column is the result with the second argument true. EINVAL, ENAMETOOLONG, EEXIST and
// ENOTEMPTY change with it from 0 to 55; EXDEV and EBADF stay 0 both ways.
TEST(ErrorMapping, ErrnoToHandlerCode) {
    struct Case {
        int sysErrno;
        int code;
        int renamingCode;
    } const cases[] = {
        {EIO, 27, 27},      {ENXIO, 27, 27},  {ENODEV, 27, 27},      {ENOMEDIUM, 27, 27},
        {ENOSPC, 67, 67},   {EDQUOT, 67, 67}, {EROFS, 73, 73},       {EACCES, 75, 75},
        {EPERM, 75, 75},    {EINVAL, 0, 55},  {ENAMETOOLONG, 0, 55}, {EEXIST, 0, 55},
        {ENOTEMPTY, 0, 55}, {ENOENT, 27, 27}, {ENOTDIR, 27, 27},     {ESTALE, 27, 27},
        {ENOTCONN, 27, 27}, {EXDEV, 0, 0},    {EBADF, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorCodeForErrno(c.sysErrno), c.code) << c.sysErrno;
        EXPECT_EQ(errorCodeForErrno(c.sysErrno, true), c.renamingCode) << c.sysErrno;
    }
}

// In each row folder, base and ext joined give the path back. For /p/photo.2005.jpg the base ends
// at the first dot, leaving .2005.jpg as ext, while formatExt is just .jpg. Dots in the folder
// part do not count, and a name that starts with a dot has an empty base.
TEST(PathHelpers, ExtensionStartsAtFirstDotOfTheName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* base;
        const char* ext;
        const char* formatExt; // from the last dot: what decides the format
    } const cases[] = {
        {"/p/photo.JPG", "/p/", "photo.JPG", "photo", ".JPG", ".JPG"},
        {"/p/photo.2005.jpg", "/p/", "photo.2005.jpg", "photo", ".2005.jpg", ".jpg"},
        {"/a.b/noext", "/a.b/", "noext", "noext", "", ""},
        {"/a/.hidden", "/a/", ".hidden", "", ".hidden", ".hidden"},
        {"x.xpm@", "", "x.xpm@", "x", ".xpm@", ".xpm@"},
        {"a.jpg.", "", "a.jpg.", "a", ".jpg.", "."},
        {"/dir/", "/dir/", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderPart(c.path), c.folder) << c.path;
        EXPECT_EQ(fileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(baseName(c.path), c.base) << c.path;
        EXPECT_EQ(extension(c.path), c.ext) << c.path;
        EXPECT_EQ(formatExtension(c.path), c.formatExt) << c.path;
    }
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(fileExists(folder + "test_platform"));
}

TEST_F(FilesTest, ListFolderGivesTheTextForms) {
    write("a.bmp", "12345");
    stamp("a.bmp", 2005, 3, 7, 9, 5, 0);
    write("ro.jpg", "x");
    chmod((dir + "ro.jpg").c_str(), 0444);
    fs::create_directory(dir + "sub.bmp");
    stamp("sub.bmp", 1999, 12, 31, 23, 59, 58);
    fs::create_directory_symlink(dir + "sub.bmp", dir + "link");
    fs::create_symlink(dir + "missing", dir + "dangling.png");

    std::map<std::string, DirEntry> byName;
    for (DirEntry& e : listFolder(dir))
        byName[e.name] = e;
    // Asserted before the lookups, because operator[] would quietly add an empty entry for a
    // missing name. The dangling link counts as one of the five.
    ASSERT_EQ(byName.size(), 5u);

    const DirEntry& a = byName["a.bmp"];
    EXPECT_EQ(a.sizeText, "5");
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.dateText, "2005/03/07");
    EXPECT_EQ(a.timeText, "09:05:00");
    EXPECT_EQ(a.attrText, "--A");
    EXPECT_FALSE(a.isFolder);

    EXPECT_EQ(byName["ro.jpg"].attrText, "-RA");

    const DirEntry& sub = byName["sub.bmp"];
    EXPECT_EQ(sub.attrText, "D--");
    EXPECT_EQ(sub.sizeText, "0");
    EXPECT_EQ(sub.dateText, "1999/12/31");
    EXPECT_EQ(sub.timeText, "23:59:58");
    EXPECT_TRUE(sub.isFolder);
    EXPECT_FALSE(sub.isSymlink);

    EXPECT_TRUE(byName["link"].isFolder);
    EXPECT_TRUE(byName["link"].isSymlink);
    EXPECT_FALSE(byName["dangling.png"].isFolder);
    EXPECT_EQ(byName["dangling.png"].sizeText, "0");
}

TEST_F(FilesTest, AFolderThatWentAwayIsADeviceNotReady) {
    write("f", "x");
    // none/ does not exist and f/ names a plain file as if it were a folder; both have to end in
    // the same code.
    EXPECT_EQ(codeOf([&] { listFolder(dir + "none/"); }), ErrNotReady);
    EXPECT_EQ(codeOf([&] { listFolder(dir + "f/"); }), ErrNotReady);
    EXPECT_EQ(codeOf([&] { writeFileAtomic(dir + "none/WK@OT_F1.BMP", {1, 2}); }), ErrNotReady);
    EXPECT_EQ(codeOf([&] { copyFile(dir + "f", dir + "none/f"); }), ErrNotReady);
    EXPECT_EQ(names(), std::vector<std::string>{"f"});
}

TEST_F(FilesTest, ExistenceAndReadOnlyTests) {
    write("f", "x");
    fs::create_directory(dir + "d");
    EXPECT_TRUE(fileExists(dir + "f"));
    EXPECT_FALSE(fileExists(dir + "d"));
    // Names are matched with their case, so F is not f.
    EXPECT_FALSE(fileExists(dir + "F"));
    EXPECT_TRUE(folderExists(dir + "d"));
    EXPECT_FALSE(folderExists(dir + "f"));
    EXPECT_FALSE(isReadOnly(dir + "f"));
    chmod((dir + "f").c_str(), 0444);
    EXPECT_TRUE(isReadOnly(dir + "f")); // also for root, who may write anything
    EXPECT_FALSE(isReadOnly(dir + "none"));
    EXPECT_EQ(fileSize(dir + "f"), 1u);
}

TEST_F(FilesTest, CopyKeepsContentsAndTimeStampsAndReplacesTheTarget) {
    write("src.jpg", "picture bytes");
    stamp("src.jpg", 2005, 3, 7, 9, 5, 0);
    // At 23 characters this is longer than the 13 that replace it, so a copy that failed to cut
    // the old tail would show.
    write("dst.jpg", "old and longer contents");
    copyFile(dir + "src.jpg", dir + "dst.jpg");
    EXPECT_EQ(read("dst.jpg"), "picture bytes");
    struct stat a {
    }, b{};
    stat((dir + "src.jpg").c_str(), &a);
    stat((dir + "dst.jpg").c_str(), &b);
    EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
    EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);
    const FileTimes t = fileTimes(dir + "dst.jpg");
    EXPECT_EQ(dateTextOf(t.modified), "2005/03/07");
    EXPECT_EQ(timeTextOf(t.modified), "09:05:00");
    EXPECT_EQ(names(), (std::vector<std::string>{"dst.jpg", "src.jpg"})); // no temporary left
}

TEST_F(FilesTest, CopyFailuresLeaveTheTargetAlone) {
    write("src", "new");
    write("ro", "kept");
    chmod((dir + "ro").c_str(), 0444);
    // A POSIX rename may replace a read-only file when the folder is writable, so the refusal
    // cannot be left to rename alone.
    EXPECT_EQ(codeOf([&] { copyFile(dir + "src", dir + "ro"); }), ErrAccessDenied);
    EXPECT_EQ(read("ro"), "kept");
    EXPECT_EQ(codeOf([&] { copyFile(dir + "none", dir + "x"); }), ErrNotReady);
    EXPECT_EQ(names(), (std::vector<std::string>{"ro", "src"}));
}

TEST_F(FilesTest, RenameNeverReplacesAnExistingFile) {
    write("a", "A");
    write("b", "B");
    // Plain POSIX rename would silently replace b, hence the check that both files keep their
    // contents.
    EXPECT_EQ(codeOf([&] { renameFile(dir + "a", dir + "b"); }), ErrNameRefused);
    EXPECT_EQ(read("a"), "A");
    EXPECT_EQ(read("b"), "B");
    renameFile(dir + "a", dir + "c");
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"}));
    renameFile(dir + "c", dir + "c"); // its own name: nothing to do
    EXPECT_EQ(read("c"), "A");
}

TEST_F(FilesTest, RenameInFolderRefusesNamesThatLeaveTheFolder) {
    write("a", "A");
    fs::create_directory(dir + "sub");
    // The folder sub exists, so sub/a is a target the system itself would accept; it is refused
    // for its form.
    for (const char* bad : {"sub/a", "", ".", "..", "../a"})
        EXPECT_EQ(codeOf([&] { renameInFolder(dir, "a", bad); }), ErrNameRefused) << bad;
    // Common Linux file systems allow 255 bytes in a name, so 300 is too long.
    EXPECT_EQ(codeOf([&] { renameInFolder(dir, "a", std::string(300, 'n')); }), ErrNameRefused);
    renameInFolder(dir, "a", "b.jpg");
    EXPECT_EQ(read("b.jpg"), "A");
}

TEST_F(FilesTest, WriteAtomicReplacesAndKeepsTheMode) {
    write("FOLFIL.dat", "first");
    chmod((dir + "FOLFIL.dat").c_str(), 0640);
    write("FOLFIL.dat", "second");
    EXPECT_EQ(read("FOLFIL.dat"), "second");
    struct stat st {};
    stat((dir + "FOLFIL.dat").c_str(), &st);
    // The replacement has to take over the mode set on the old file, not the default for new
    // files.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(names(), std::vector<std::string>{"FOLFIL.dat"});
    deleteFile(dir + "FOLFIL.dat");
    EXPECT_TRUE(names().empty());
    EXPECT_EQ(codeOf([&] { deleteFile(dir + "FOLFIL.dat"); }), ErrNotReady);
}

TEST_F(FilesTest, FullDiskKeepsTheOldFile) {
    const std::string small = dir + "small/";
    fs::create_directory(small);
    // Mounting needs privileges that a normal test run lacks, so the test is skipped there.
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    write("small/list", "old list");
    // With 4 KiB pages, list takes one page and src ten, which leaves 20480 of the 65536 bytes.
    // Neither the 200000 byte write nor a second copy of 40000 bytes fits.
    write("small/src", std::string(40000, 's'));
    const int writeCode = codeOf([&] { write("small/list", std::string(200000, 'n')); });
    const int copyCode = codeOf([&] { copyFile(dir + "small/src", dir + "small/copy"); });
    const std::string kept = read("small/list");
    const auto left = std::distance(fs::directory_iterator(small), fs::directory_iterator());
    // Results are gathered before this point because the files vanish with the mount, and the
    // temporary folder cannot be removed while something is mounted in it.
    umount(small.c_str());
    EXPECT_EQ(writeCode, ErrNoSpace);
    EXPECT_EQ(copyCode, ErrNoSpace);
    EXPECT_EQ(kept, "old list");
    EXPECT_EQ(left, 2); // list and src: no temporary files
}

} // namespace
