/*
 * Exercises moving files to the trash on real folders, comparing the stored file, its information
 * file and the reported outcome. The basic tests redirect the home and data folders by environment
 * variables, which are shared by the whole process and restored after each test. The later tests
 * need a second file system, so they run their checks in a forked child that mounts a tmpfs, and
 * send a text of differences back through a pipe. The deletion time is passed in as a constant,
 * which makes the information files comparable byte for byte.
 */
#include "platform/Trash.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr std::time_t kWhen = 1797589230; // 2026-12-18 10:20:30 UTC
constexpr const char* kWhenText = "2026-12-18T10:20:30";

// A file that cannot be opened reads as an empty string, so a missing file shows up as differing
// contents.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The path goes in as given, so callers escape it first where it holds bytes that need it.
std::string infoText(const std::string& path) {
    return "[Trash Info]\nPath=" + path + "\nDeletionDate=" + kWhenText + "\n";
}

// Uses lstat, so a symbolic link in place of a folder is not followed. The mask keeps the sticky
// and set-id bits too, and -1 for a failed call equals no real mode.
int modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sorted, because a directory is listed in no particular order.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A home of the test's own, in UTC, so that the deletion time reads the same everywhere.
class TrashTest : public ::testing::Test {
protected:
    // The old values are saved before the first setenv.
    void SetUp() override {
        keep("HOME");
        keep("XDG_DATA_HOME");
        keep("TZ");
        setenv("HOME", home().c_str(), 1);
        setenv("XDG_DATA_HOME", (home() + "/data").c_str(), 1);
        setenv("TZ", "UTC", 1);
        // The C library may go on using the zone it read earlier until tzset is called; the same
        // holds after the restore in TearDown.
        tzset();
        fs::create_directories(home());
        fs::create_directories(pictures());
    }
    void TearDown() override {
        // Each name was saved once, so the order of restoring does not matter here.
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        tzset();
    }

    std::string home() const { return root.path() + "/home"; }
    std::string pictures() const { return realFolder() + "/pictures"; }
    // The temporary folder may be reached through a symbolic link. Pictures and the disk use the
    // resolved path, which the information files are compared with, while home() keeps the
    // spelling that the environment variables get.
    std::string realFolder() const { return fs::canonical(root.path()).string(); }
    std::string trash() const { return home() + "/data/Trash"; }
    // Writes the file anew on each call, so a test can trash the same name several times.
    std::string picture(const std::string& name, const std::string& bytes = "picture") {
        writeText(pictures() + "/" + name, bytes);
        return pictures() + "/" + name;
    }

    testsupport::TempFolder root{"trash"};

private:
    void keep(const char* name) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Pictures and home lie under one temporary folder and so normally on one file system. The
// information file must hold the absolute original path, with the space escaped as %20, while the
// stored file keeps its plain name.
TEST_F(TrashTest, HomeTrashGetsTheFileAndItsInformationFirst) {
    const std::string path = picture("a b.jpg", "JPEG bytes");
    const TrashOutcome out = moveToTrash(path, kWhen);
    ASSERT_EQ(out.result, TrashResult::Trashed) << out.reason;
    EXPECT_EQ(out.trashedPath, trash() + "/files/a b.jpg");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(readAll(trash() + "/files/a b.jpg"), "JPEG bytes");
    EXPECT_EQ(readAll(trash() + "/info/a b.jpg.trashinfo"),
              infoText(trashEscape(pictures()) + "/a%20b.jpg"));
    // Neither the trash nor its folders existed before, so these are the permissions they were
    // created with: no access for other accounts.
    for (const std::string& f : {trash(), trash() + "/files", trash() + "/info"})
        EXPECT_EQ(modeOf(f), 0700) << f;
}

TEST_F(TrashTest, TheHomeTrashFollowsXdgDataHome) {
    struct Case {
        const char* dataHome; // nullptr: unset
        std::string expected;
    };
    // An unset, empty or relative XDG_DATA_HOME falls back to .local/share under HOME. The result
    // ends in one slash, and a slash at the end of the variable is not doubled.
    const std::vector<Case> cases{{nullptr, home() + "/.local/share/Trash/"},
                                  {"", home() + "/.local/share/Trash/"},
                                  {"relative/data", home() + "/.local/share/Trash/"},
                                  {"/elsewhere/data/", "/elsewhere/data/Trash/"}};
    for (const Case& c : cases) {
        c.dataHome ? setenv("XDG_DATA_HOME", c.dataHome, 1) : unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(homeTrashFolder(), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
    }
    unsetenv("XDG_DATA_HOME");
    ASSERT_EQ(moveToTrash(picture("x.png"), kWhen).result, TrashResult::Trashed);
    EXPECT_TRUE(fs::exists(home() + "/.local/share/Trash/files/x.png"));
    // The parent folders missing on the way to the trash are created as private as the trash
    // itself.
    EXPECT_EQ(modeOf(home() + "/.local/share"), 0700);
}

TEST_F(TrashTest, EscapingKeepsOnlyUnreservedBytes) {
    // Escaping works on bytes, not characters: ü is two bytes in UTF-8 and becomes %C3%BC. Slashes
    // stay, as they separate the folders.
    EXPECT_EQ(trashEscape("/a b/ü~x-y_z.JPG"), "/a%20b/%C3%BC~x-y_z.JPG");
    EXPECT_EQ(trashEscape("/%#?&=+;'\xff"), "/%25%23%3F%26%3D%2B%3B%27%FF");
}

TEST_F(TrashTest, TakenNamesGetFreeOnes) {
    fs::create_directories(trash() + "/info");
    // A name counts as taken when its information file exists, even with no stored file beside it.
    // So b.jpg has to become b (2).jpg, and the foreign information file must not be overwritten.
    writeText(trash() + "/info/b.jpg.trashinfo", "left by another program");
    const std::string first = moveToTrash(picture("a.jpg", "one"), kWhen).trashedPath;
    const std::string second = moveToTrash(picture("a.jpg", "two"), kWhen).trashedPath;
    const std::string third = moveToTrash(picture("b.jpg"), kWhen).trashedPath;
    const std::string plain = moveToTrash(picture("noext"), kWhen).trashedPath;
    const std::string plain2 = moveToTrash(picture("noext"), kWhen).trashedPath;
    EXPECT_EQ(first, trash() + "/files/a.jpg");
    EXPECT_EQ(second, trash() + "/files/a (2).jpg");
    EXPECT_EQ(third, trash() + "/files/b (2).jpg");
    EXPECT_EQ(plain2, trash() + "/files/noext (2)");
    EXPECT_EQ(readAll(first), "one");
    EXPECT_EQ(readAll(second), "two");
    // The number belongs to the stored name alone; the information file still gives a.jpg as the
    // place to restore to.
    EXPECT_EQ(readAll(trash() + "/info/a (2).jpg.trashinfo"),
              infoText(trashEscape(pictures()) + "/a.jpg"));
    EXPECT_EQ(readAll(trash() + "/info/b.jpg.trashinfo"), "left by another program");
    EXPECT_EQ(namesIn(trash() + "/files"),
              (std::vector<std::string>{"a (2).jpg", "a.jpg", "b (2).jpg", "noext", "noext (2)"}));
}

TEST_F(TrashTest, LongAndForeignNamesFitTheirInformationFile) {
    // The name has 200 + 3 + 40 + 4 = 247 bytes, which a file system with a limit of 255 accepts.
    // With the 10 bytes of .trashinfo it would be 257, so the stored name must be cut to 245 bytes
    // or fewer, keeping its extension.
    const std::string longName = std::string(200, 'x') + "あ" + std::string(40, 'y') + ".jpg";
    const std::string foreign = "caf\xe9\xff.bmp"; // not UTF-8: the bytes stay as they are
    const std::string a = moveToTrash(picture(longName), kWhen).trashedPath;
    const std::string b = moveToTrash(picture(foreign), kWhen).trashedPath;
    ASSERT_FALSE(a.empty());
    const std::string stored = fs::path(a).filename().string();
    EXPECT_LE(stored.size() + std::string(".trashinfo").size(), 255u);
    EXPECT_TRUE(stored.ends_with(".jpg"));
    EXPECT_TRUE(fs::exists(trash() + "/info/" + stored + ".trashinfo"));
    // The shortening must not reach the information file, which is where the full original name
    // survives.
    EXPECT_EQ(readAll(trash() + "/info/" + stored + ".trashinfo"),
              infoText(trashEscape(pictures() + "/" + longName)));
    // Bytes that are not UTF-8 pass into the stored name unchanged and appear as %E9 and %FF in
    // the information file.
    EXPECT_EQ(b, trash() + "/files/" + foreign);
    EXPECT_EQ(readAll(trash() + "/info/" + foreign + ".trashinfo"),
              infoText(trashEscape(pictures()) + "/caf%E9%FF.bmp"));
}

TEST_F(TrashTest, NoFileIsGoneAndAnUnsafeTrashTakesNothing) {
    EXPECT_EQ(moveToTrash(pictures() + "/missing.jpg", kWhen).result, TrashResult::Gone);
    try {
        // When the folder is missing too, the disk may be unplugged, so this throws instead of
        // returning Gone. A caller that took it for Gone could treat files that still exist as
        // deleted.
        moveToTrash(pictures() + "/unplugged/missing.jpg", kWhen);
        ADD_FAILURE() << "a vanished folder is no missing file";
    } catch (const PlatformError& e) {
        EXPECT_EQ(e.code(), ErrNotReady);
    }
    fs::create_directories(home() + "/data");
    // A plain file with the trash's name blocks the folder from being created. The picture must
    // stay where it is and the outcome must carry a reason.
    writeText(trash(), "a file where the trash should be");
    const std::string path = picture("kept.jpg");
    const TrashOutcome out = moveToTrash(path, kWhen);
    EXPECT_EQ(out.result, TrashResult::Unavailable);
    EXPECT_FALSE(out.reason.empty());
    EXPECT_TRUE(fs::exists(path));

    fs::remove(trash());
    fs::create_directories(home() + "/elsewhere");
    // A link to a real folder would work as a trash if it were followed, so the empty target below
    // proves that it was refused.
    fs::create_directory_symlink(home() + "/elsewhere", trash());
    EXPECT_EQ(moveToTrash(path, kWhen).result, TrashResult::Unavailable);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(home() + "/elsewhere"));
}

// Another account that may rename entries of the trash's parent swaps the trash for a folder of
// its own between the information file and the move: the file still goes where its information
// file went, and nothing into the stand-in.
TEST_F(TrashTest, ATrashSwappedMidwayGetsNeitherFileNorOrphan) {
    const std::string path = picture("swap.jpg");
    fs::create_directories(trash());
    // The replacement has both subfolders, so a path looked up again after the swap would succeed
    // and put the file in the wrong place.
    setTrashStepHook([&] {
        fs::rename(trash(), trash() + ".moved");
        fs::create_directories(trash() + "/files");
        fs::create_directories(trash() + "/info");
    });
    const TrashOutcome out = moveToTrash(path, kWhen);
    // Cleared before the first assertion that can leave the test. The hook uses this fixture,
    // which is gone by the time a later test calls moveToTrash.
    setTrashStepHook(nullptr);
    ASSERT_EQ(out.result, TrashResult::Trashed) << out.reason;
    EXPECT_EQ(readAll(trash() + ".moved/files/swap.jpg"), "picture");
    EXPECT_EQ(readAll(trash() + ".moved/info/swap.jpg.trashinfo"), infoText(trashEscape(path)));
    EXPECT_TRUE(fs::is_empty(trash() + "/files"));
    EXPECT_TRUE(fs::is_empty(trash() + "/info"));
}

// ---- other file systems: a tmpfs mounted in a mount namespace of a child process ----

// Runs check in a child process that has a fresh tmpfs mounted at mountPoint; its text (empty
// when all is well) comes back. nullopt when this machine lets no test mount a file system.
std::optional<std::string> onTmpfs(const std::string& mountPoint, bool readOnly,
                                   const std::function<std::string()>& check) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string text;
        // A mount namespace alone needs privileges. Without them a new user namespace is tried as
        // well, in which the process holds the rights to mount.
        bool mounted = ::unshare(CLONE_NEWNS) == 0 ||
                       ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0; // as "unshare -rm" does
        // Mounts are made private first, so that the tmpfs does not spread to the parent's
        // namespace. The parent therefore sees just the empty folder at the mount point.
        mounted = mounted && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
        // Status 77 is how the parent tells a machine without mounts from a failed check. The
        // child leaves by _exit, which skips the exit handlers and the output buffers it inherited
        // from the test program.
        if (!mounted)
            ::_exit(77);
        // The picture has to be written before the remount, after which nothing can be created
        // here.
        if (readOnly)
            writeText(mountPoint + "/pic.jpg", "on a read-only disk");
        if (readOnly &&
            ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        // The child has a copy of the parent's memory, so whatever the check changes is lost at
        // exit, and the returned text is what gets through the pipe.
        text = check();
        (void)!::write(pipeFds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // Reads to the end before waiting: a child with a report larger than the pipe's buffer would
    // block in write while the parent blocked in waitpid. The end is seen because the parent has
    // closed its own writing end.
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        return std::nullopt;
    // A crash or an exception in the check ends here. The text is not empty, so the calling test
    // fails instead of taking silence for success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process failed";
    return text;
}

// Collects what differs from what was expected, for the child's report.
struct Report {
    std::string text;
    void expect(bool ok, const std::string& what) {
        if (!ok)
            text += what + "\n";
    }
    // The actual value goes first, as it is the one printed; it must convert to a string.
    template <class A, class B> void equal(const A& a, const B& b, const std::string& what) {
        if (!(a == b))
            text += what + ": got \"" + std::string(a) + "\"\n";
    }
};

// Adds a second file system below the test's folder, while home stays on the first. A rename
// between the two fails, so moveToTrash has to find a trash on the disk or copy the file.
class OtherDiskTrashTest : public TrashTest {
protected:
    std::string disk() const { return realFolder() + "/disk"; }
    std::string uid() const { return std::to_string(::getuid()); }

    // Runs the body in the child and expects an empty report. GTEST_SKIP returns from this
    // function alone, so a test should do nothing after calling it.
    void onDisk(bool readOnly, const std::function<void(Report&)> body) {
        fs::create_directories(disk());
        const auto text = onTmpfs(disk(), readOnly, [&] {
            Report r;
            body(r);
            return r.text;
        });
        if (!text)
            GTEST_SKIP() << "this machine lets no test mount a tmpfs (unshare and mount refused)";
        EXPECT_EQ(*text, "");
    }
};

TEST_F(OtherDiskTrashTest, AFileOnAnotherDiskGoesToThatDisksOwnTrash) {
    onDisk(false, [&](Report& r) {
        fs::create_directories(disk() + "/photos");
        writeText(disk() + "/photos/p 1.jpg", "on the disk");
        const TrashOutcome out = moveToTrash(disk() + "/photos/p 1.jpg", kWhen);
        // With no .Trash folder on the disk, the trash is one at its top named after the user's
        // id.
        const std::string own = disk() + "/.Trash-" + uid();
        r.expect(out.result == TrashResult::Trashed, "not trashed: " + out.reason);
        r.equal(out.trashedPath, own + "/files/p 1.jpg", "trashed as");
        r.equal(readAll(own + "/files/p 1.jpg"), std::string("on the disk"), "contents");
        // In a disk's own trash the path is relative to the top of the disk, so it holds good
        // wherever the disk is mounted next.
        r.equal(readAll(own + "/info/p 1.jpg.trashinfo"), infoText("photos/p%201.jpg"), "info");
        r.expect(modeOf(own) == 0700, "the disk's trash is not private");
        r.expect(!fs::exists(trash()), "the home trash was made");
    });
}

TEST_F(OtherDiskTrashTest, AnAdministratorsTrashIsUsedOnlyWhenItIsSafe) {
    onDisk(false, [&](Report& r) {
        fs::create_directory(disk() + "/.Trash");
        // Open to everyone, but with the sticky bit, which keeps accounts from renaming or
        // deleting each other's entries. Under that condition the shared folder is used, with a
        // subfolder for the user's id.
        fs::permissions(disk() + "/.Trash", fs::perms::all | fs::perms::sticky_bit);
        writeText(disk() + "/a.jpg", "a");
        const TrashOutcome shared = moveToTrash(disk() + "/a.jpg", kWhen);
        r.equal(shared.trashedPath, disk() + "/.Trash/" + uid() + "/files/a.jpg", "sticky");
        r.equal(readAll(disk() + "/.Trash/" + uid() + "/info/a.jpg.trashinfo"), infoText("a.jpg"),
                "info in the shared trash");

        // Without the sticky bit the same folder is passed over, and the second file goes to the
        // user's own trash beside it.
        fs::permissions(disk() + "/.Trash", fs::perms::sticky_bit, fs::perm_options::remove);
        writeText(disk() + "/b.jpg", "b");
        const TrashOutcome own = moveToTrash(disk() + "/b.jpg", kWhen);
        r.equal(own.trashedPath, disk() + "/.Trash-" + uid() + "/files/b.jpg", "not sticky");
    });
}

TEST_F(OtherDiskTrashTest, AnUnsafeDiskTrashSendsTheFileHomeAsACopy) {
    onDisk(false, [&](Report& r) {
        fs::create_directory(disk() + "/somewhere");
        // The disk's trash is a link, which is refused, and there is no .Trash either, so the home
        // trash is what remains.
        fs::create_directory_symlink(disk() + "/somewhere", disk() + "/.Trash-" + uid());
        // Big enough to make a shortened copy noticeable, yet well within the 1 MB of the tmpfs.
        const std::string big(300000, 'z');
        writeText(disk() + "/c.jpg", big);
        const TrashOutcome out = moveToTrash(disk() + "/c.jpg", kWhen);
        r.expect(out.result == TrashResult::Trashed, "not trashed: " + out.reason);
        r.equal(out.trashedPath, trash() + "/files/c.jpg", "trashed as");
        r.expect(readAll(trash() + "/files/c.jpg") == big, "the copy differs");
        // The home trash is on another file system, so here the path is absolute.
        r.equal(readAll(trash() + "/info/c.jpg.trashinfo"), infoText(disk() + "/c.jpg"), "info");
        r.expect(!fs::exists(disk() + "/c.jpg"), "the original stayed");
        r.expect(fs::is_empty(disk() + "/somewhere"), "the link was followed");
        r.equal(std::to_string(std::distance(fs::directory_iterator(trash() + "/files"), {})),
                std::string("1"), "files in the home trash (no temporary copy left)");
    });
}

// The original cannot be removed from a read-only disk. Leaving a copy in the trash would make the
// file exist twice, so the result must be Stuck and what was begun must be undone.
TEST_F(OtherDiskTrashTest, AReadOnlyDiskKeepsItsFileAndLeavesNothingInTheTrash) {
    onDisk(true, [&](Report& r) {
        const TrashOutcome out = moveToTrash(disk() + "/pic.jpg", kWhen);
        r.expect(out.result == TrashResult::Stuck, "trashed from a read-only disk");
        r.expect(fs::exists(disk() + "/pic.jpg"), "the file went");
        // The folders themselves may or may not have been created along the way; what counts is
        // that they hold nothing.
        r.expect(!fs::exists(trash() + "/files") || fs::is_empty(trash() + "/files"),
                 "a copy stayed in the home trash");
        r.expect(!fs::exists(trash() + "/info") || fs::is_empty(trash() + "/info"),
                 "an information file stayed");
    });
}

} // namespace
