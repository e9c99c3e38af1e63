// Where the program's files live: beside the program or in the user's data folder, work files in
// a private folder of each process, plug-ins also from the user's own folder.
#include "FolderFixture.h"
#include "folders/FolderScan.h"
#include "folders/WorkFiles.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace folderstest;

namespace {

// Sets environment variables for one test (nullopt unsets) and puts the old values back.
class EnvironmentScope {
public:
    // The map holds each name once, so the value saved is the one from before the scope and not
    // one set by it.
    explicit EnvironmentScope(const std::map<std::string, std::optional<std::string>>& values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            // The text is copied before the variable is set, because the pointer from getenv may
            // no longer hold after setenv.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
            set(name, value);
        }
    }
    // A variable that was unset before is unset again, not left as an empty string.
    ~EnvironmentScope() {
        for (const auto& [name, value] : saved_)
            set(name, value);
    }
    // Two copies would both restore the old values, the later one perhaps over a newer scope.
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    static void set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

// The mask drops the file type and keeps the permission bits. If stat fails, the zeroed struct
// gives 0, which matches no expected mode.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// An absolute XDG_DATA_HOME wins, with or without a final slash. A relative, empty or unset one
// falls back to HOME, and with neither set the answer is empty.
TEST(UserDataFolder, FollowsTheBaseDirectoryRules) {
    struct Case {
        std::optional<std::string> dataHome, home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/x/data/lumicade/"},
        {"/x/data/", "/home/u", "/x/data/lumicade/"},
        {"relative/data", "/home/u", "/home/u/.local/share/lumicade/"}, // relative: ignored
        {std::nullopt, "/home/u/", "/home/u/.local/share/lumicade/"},
        {"", "/home/u", "/home/u/.local/share/lumicade/"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Made inside the loop, so each case starts from the real environment.
        const EnvironmentScope env({{"XDG_DATA_HOME", c.dataHome}, {"HOME", c.home}});
        EXPECT_EQ(userDataFolder(), c.expected) << c.dataHome.value_or("(unset)");
    }
}

TEST(FileLocations, WorkFilesGoIntoAPrivateFolderOfEachProcess) {
    TempTree tree;
    const std::string prog = tree.folder("prog") + "/";
    const std::string run = tree.folder("run");
    // The data path is only named, not created: locateFiles has to report the plug-in folder below
    // it all the same.
    const EnvironmentScope env({{"XDG_RUNTIME_DIR", run}, {"XDG_DATA_HOME", tree.path("data")}});

    const FileLocations first = locateFiles(prog);
    // A second call stands in for a second start and must get a folder of its own.
    const FileLocations second = locateFiles(prog);
    EXPECT_EQ(first.dataFolder, prog) << "a program folder the user may write keeps the data";
    EXPECT_EQ(first.userPlugins, tree.path("data") + "/lumicade/plugins/");
    // rfind with position 0 gives 0 only if the text starts with the prefix. The rest of the name
    // varies.
    EXPECT_EQ(first.workFolder.rfind(run + "/lumicade-", 0), 0u) << first.workFolder;
    EXPECT_NE(first.workFolder, second.workFolder);
    // Only the owner may enter, read or write.
    EXPECT_EQ(modeOf(first.workFolder), 0700u);

    const WorkFiles w = makeWorkFiles(first);
    // Lasting files sit in the data folder, which is the program folder here, while the work files
    // below go to the private one.
    EXPECT_EQ(w.folderList, prog + "FOLFIL.dat");
    EXPECT_EQ(w.pluginBitmap, prog + "plugin1.bmp");
    EXPECT_EQ(w.workIn, first.workFolder + "WK@IN_F1.BMP");
    EXPECT_EQ(w.workOut, first.workFolder + "WK@OT_F1.BMP");
    EXPECT_EQ(w.editData, first.workFolder + "user@example.com");
    EXPECT_EQ(w.pluginFolders, (std::vector<std::string>{prog, first.userPlugins}));

    // Puts a file into the work folder, so that the removal has to cope with a folder that is not
    // empty.
    std::ofstream(w.workOut) << "page";
    removeWorkFolder(w);
    EXPECT_FALSE(std::filesystem::exists(first.workFolder));
    EXPECT_TRUE(std::filesystem::exists(second.workFolder));
    removeWorkFolder(makeWorkFiles(second));

    // With only a program folder given, the work folder is that same folder, and removing it would
    // take the program along.
    const WorkFiles portable = makeWorkFiles(prog);
    removeWorkFolder(portable);
    EXPECT_TRUE(std::filesystem::exists(prog)) << "a work folder that is the program folder stays";
}

TEST(FileLocations, WithoutARuntimeFolderWorkFilesGoUnderTheTemporaryFolder) {
    TempTree tree;
    const std::string tmp = tree.folder("tmp");
    const EnvironmentScope env({{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp}});
    const FileLocations places = locateFiles(tree.folder("prog") + "/");
    EXPECT_EQ(places.workFolder.rfind(tmp + "/lumicade-", 0), 0u) << places.workFolder;
    // The folder is removed by hand, as it is not tied to the life of places.
    removeWorkFolder(makeWorkFiles(places));
}

// An edit folder a killed program left in the temporary folder goes at the next start; one whose
// program still runs stays.
TEST(FileLocations, EditFoldersOfKilledProgramsGoAtTheNextStart) {
    TempTree tree;
    const std::string tmp = tree.folder("tmp");
    const auto editFolder = [&](const std::string& name) {
        const std::string path = tree.folder("tmp/" + name);
        std::ofstream(path + "/picture.bmp") << "BM";
        // The time is set after the picture is written, since adding a file to a folder renews the
        // folder's time. Both folders get the same age, so only the mark of use tells them apart.
        const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(path, hourAgo);
        return path;
    };
    const std::string left = editFolder(std::string(EditFolderPrefix) + "Ab12Cd");
    const std::string running = editFolder(std::string(EditFolderPrefix) + "Run123");
    // Marked by the test process itself, which is still running when locateFiles looks.
    platform::markFolderInUse(running);
    const EnvironmentScope env({{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp}});
    // Finding the places is also what clears the leftovers; no separate call is made.
    const FileLocations places = locateFiles(tree.folder("prog") + "/");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(running + "/picture.bmp"));
    removeWorkFolder(makeWorkFiles(places));
    // The folder in use was spared on purpose, so the test takes it away.
    platform::removeFolderTree(running);
}

// A runtime or temporary folder that others may write (or a link to one) could redirect the work
// files: it is passed over for the next sound one.
TEST(FileLocations, FoldersOthersMayWriteAreNotUsedForWorkFiles) {
    TempTree tree;
    // The mode is set by chmod afterwards because a mode given at creation would be cut by the
    // umask.
    const std::string open = tree.folder("open");
    ::chmod(open.c_str(), 0777);
    const std::string tmp = tree.folder("tmp");
    const std::string link = tree.path("link");
    std::filesystem::create_directory_symlink(tmp, link);
    struct Case {
        std::optional<std::string> runtime, temporary;
        std::string parent;
    };
    // The runtime folder is tried first, then TMPDIR, then /tmp. With an open runtime folder and a
    // sound tmp the work folder lands in tmp; with both open it lands in /tmp.
    const Case cases[] = {
        {open, tmp, tmp},
        {link, tmp, tmp},
        {std::nullopt, open, "/tmp"},
        {open, open, "/tmp"},
    };
    for (const Case& c : cases) {
        const EnvironmentScope env({{"XDG_RUNTIME_DIR", c.runtime}, {"TMPDIR", c.temporary}});
        const FileLocations places = locateFiles(tree.folder("prog") + "/");
        EXPECT_EQ(places.workFolder.rfind(c.parent + "/lumicade-", 0), 0u) << places.workFolder;
        // Needed above all for the /tmp cases, which lie outside the tree and would outlive it.
        removeWorkFolder(makeWorkFiles(places));
    }
}

// A program folder the user may not write: the data go to the user's data folder, made on the
// first start. Root may write everywhere, so the check runs as an ordinary user then.
TEST(FileLocations, AProgramFolderTheUserMayNotWriteSendsTheDataToTheUsersFolder) {
    TempTree tree;
    const std::string prog = tree.folder("prog") + "/";
    // Only the parent is made here; the data folder itself has to be created by the code under
    // test.
    const std::string dataHome = tree.folder("user") + "/data";
    ::chmod(tree.root().c_str(), 0755);
    ::chmod(prog.c_str(), 0555);
    const bool root = ::geteuid() == 0;
    // The child will run as user 65534, so that user must own the folder in which the data folder
    // is made. The root of the tree is opened to 0755 so it can get there.
    if (root) {
        ASSERT_EQ(::chown(tree.path("user").c_str(), 65534, 65534), 0);
    }
    const EnvironmentScope env({{"XDG_DATA_HOME", dataHome}});

    // The change of user cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user is changed, the right to change the group is gone.
        // Exit code 3 tells this failure from a wrong result, which gives 1.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // The child leaves through _exit, so no destructor runs in it and the tree is not removed
        // under the parent.
        const std::string data = dataFolderFor(prog);
        ::_exit(data == dataHome + "/lumicade/" && platform::folderExists(data) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FolderFixture, PlugInsAreFoundInTheUsersPlugInFolderToo) {
    const std::string prog = tree.folder("prog") + "/";
    const std::string user = tree.path("data/lumicade/plugins/");
    // Every place but the user's plug-in folder is the program folder, so a hit for a plug-in
    // shows which folder it came from.
    st().Work = makeWorkFiles(FileLocations{prog, prog, prog, user});
    PLUGCHECK(app());
    EXPECT_EQ(st().LoaderAvailable[12], 0) << "no user plug-in folder yet";

    // Written in capitals to show that the search ignores case. The folder appears only now, so
    // the second check has to look at the disk afresh.
    tree.file("data/lumicade/plugins/IFPCX.SPI");
    tree.file("prog/ifTGA.spi");
    PLUGCHECK(app());
    EXPECT_EQ(st().LoaderAvailable[12], 1) << "ifpcx.spi, found ignoring case";
    EXPECT_EQ(st().LoaderAvailable[8], 1) << "ifTGA.spi in the program folder";
    // A plug-in found in neither folder stays unavailable.
    EXPECT_EQ(st().LoaderAvailable[13], 0);
}
