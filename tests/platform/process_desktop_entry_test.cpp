// Desktop entries, the default application of a file type, and programs started beside ours.
#include "platform/DesktopEntry.h"
#include "platform/Process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// Runs one Exec line through execArguments. The fixed name and path are what %c and %k expand to,
// and the icon is what %i expands to. A nullopt result means that the line was refused.
std::optional<Args> argsOf(const std::string& exec, const std::string& file,
                           const std::string& icon = "") {
    platform::DesktopEntry e;
    e.exec = exec;
    e.icon = icon;
    e.name = "Paint";
    e.path = "/apps/paint.desktop";
    return platform::execArguments(e, file);
}

TEST(ExecLine, ArgumentsFollowTheQuotingRulesAndFieldCodes) {
    // The spaces and quotes are there on purpose. The name must come out as one argument, so it
    // may not be split or unquoted again after it has replaced a field code.
    const std::string file = "/tmp/my \"odd\" folder/a b.bmp";
    struct Case {
        const char* exec;
        std::optional<Args> expected;
    };
    // Inside double quotes a backslash escapes the next quote, backslash, dollar or backtick and
    // is dropped, so \$x gives $x. A code within a word stays in that word: --file=%f makes one
    // argument. %i makes two, --icon and the icon's name, while %d, %D, %n, %N, %v and %m vanish
    // without leaving an empty argument.
    const std::vector<Case> cases{
        {"paint %f", Args{"paint", file}},
        {"paint --new-window %U", Args{"paint", "--new-window", file}},
        {"paint", Args{"paint", file}}, // no field code: the file goes last
        {R"("/opt/my \"paint\" app/bin" --edit %f)",
         Args{"/opt/my \"paint\" app/bin", "--edit", file}},
        {R"("/opt/a\\b \$x \`y" %f)", Args{"/opt/a\\b $x `y", file}},
        {"'/opt/single quoted/paint' %f", Args{"/opt/single quoted/paint", file}},
        {R"(/opt/back\ slash/paint %f)", Args{"/opt/back slash/paint", file}},
        {"paint --file=%f --pct=100%%", Args{"paint", "--file=" + file, "--pct=100%"}},
        {"paint %i %c %k %f",
         Args{"paint", "--icon", "paint-icon", "Paint", "/apps/paint.desktop", file}},
        {"paint %d %D %n %N %v %m %f", Args{"paint", file}},
        {"  paint   %f  ", Args{"paint", file}},
        {"\"paint %f", std::nullopt}, // open quote
        {"'paint %f", std::nullopt},  // open single quote
        {"paint %z", std::nullopt},   // unknown field code
        {"paint 100%", std::nullopt}, // lone percent sign
        {"", std::nullopt},           // nothing to run
        {"\"\" %f", std::nullopt},    // an empty program name
    };
    for (const Case& c : cases)
        EXPECT_EQ(argsOf(c.exec, file, "paint-icon"), c.expected) << c.exec;
    // Without an icon %i goes away altogether.
    EXPECT_EQ(argsOf("paint %i %f", file), (Args{"paint", file}));
}

// Points the XDG variables and PATH into a folder of the test's own, so that the desktop entries
// and programs installed on the machine cannot change a result. The environment belongs to the
// whole process, so the destructor has to put it back.
class XdgFolders : public ::testing::Test {
protected:
    fs::path dir;
    // Old values in the order they were replaced; nullopt stands for a variable that was not set.
    // A name appears twice when a test sets it again.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;

    XdgFolders() {
        // The process id and the test's name keep tests that run at the same time in separate
        // folders.
        dir = fs::temp_directory_path() /
              ("xdg-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an earlier run may still be here.
        fs::remove_all(dir);
        fs::create_directories(dir / "bin");
        set("XDG_DATA_HOME", (dir / "data").string());
        set("XDG_DATA_DIRS", (dir / "sys").string() + ":relative/ignored");
        set("XDG_CONFIG_HOME", (dir / "config").string());
        set("XDG_CONFIG_DIRS", (dir / "sysconfig").string());
        set("XDG_CURRENT_DESKTOP", "Test:Other");
        set("PATH", (dir / "bin").string());
    }
    ~XdgFolders() override {
        // Goes backwards because a name may have been saved twice. With PATH set by the
        // constructor and again by a test, the later entry restores the test folder's bin and the
        // earlier one then restores the real PATH. Forwards, the test's folder would remain.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            const auto& [name, value] = *it;
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        }
        // The error code form does not throw on a failed removal, and an exception leaving a
        // destructor would end the program.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void set(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied before setenv runs, since setenv may invalidate the pointer that
        // getenv returned.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Makes a script that does nothing but can be executed, which is what the lookup in PATH
    // needs, and returns its full path.
    std::string program(const std::string& name) {
        const fs::path p = dir / "bin" / name;
        write(p, "#!/bin/sh\nexit 0\n");
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }
    // Builds an entry with two traps: a translated name after the plain one, and an action group
    // with an Exec of its own. The extra lines land in the main group, ahead of the action group.
    std::string entry(const std::string& exec, const std::string& extra = "") {
        return "# comment\n[Desktop Entry]\nType=Application\nName=Paint\nName[ja]=ペイント\n"
               "Exec=" +
               exec + "\n" + extra + "[Desktop Action New]\nExec=other\n";
    }
};

TEST_F(XdgFolders, DefaultApplicationsComeInTheOrderOfTheListFiles) {
    write(dir / "config/test-mimeapps.list", "[Default Applications]\nimage/bmp=desk.desktop\n");
    write(dir / "config/mimeapps.list", "[Added Associations]\nimage/bmp=added.desktop\n"
                                        "[Default Applications]\n"
                                        "image/bmp = user.desktop;desk.desktop;\n"
                                        "image/png=png.desktop\n");
    write(dir / "data/applications/mimeapps.list",
          "[Default Applications]\nimage/bmp=data.desktop\n");
    write(dir / "sys/applications/defaults.list",
          "[Default Applications]\nimage/bmp=legacy.desktop\n");
    EXPECT_EQ(platform::defaultApplications("image/bmp"),
              (Args{"desk.desktop", "user.desktop", "data.desktop", "legacy.desktop"}));
    EXPECT_TRUE(platform::defaultApplications("image/gif").empty());
}

TEST_F(XdgFolders, EntriesAreFoundInTheDataFoldersAndCheckedForAProgram) {
    const std::string paint = program("paint");
    write(dir / "sys/applications/kde4/paint.desktop", entry("paint %f"));
    write(dir / "sys/applications/plain.desktop", entry("paint %f"));
    // The same id also exists in the system folder with another Exec line, so the checks on path
    // and exec below show which of the two was taken.
    write(dir / "data/applications/plain.desktop", entry("\"" + paint + "\" %f"));
    // Its program exists, so Hidden=true alone must make it unlaunchable. The entries after it
    // likewise fail for one reason each: TryExec, a missing program, and a type other than
    // Application.
    write(dir / "data/applications/hidden.desktop", entry("paint", "Hidden=true\n"));
    write(dir / "data/applications/tryexec.desktop", entry("paint", "TryExec=missing\n"));
    write(dir / "data/applications/noprogram.desktop", entry("missing %f"));
    write(dir / "data/applications/link.desktop", "[Desktop Entry]\nType=Link\nExec=paint\n");

    const auto home = platform::findDesktopEntry("plain.desktop");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->path, (dir / "data/applications/plain.desktop").string());
    EXPECT_EQ(home->name, "Paint"); // untranslated, and not from the action group
    EXPECT_EQ(home->exec, "\"" + paint + "\" %f");
    EXPECT_TRUE(platform::launchable(*home));
    // A subfolder becomes part of the id with a dash for the slash: kde4/paint.desktop is found as
    // kde4-paint.desktop.
    const auto sub = platform::findDesktopEntry("kde4-paint.desktop");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(platform::launchable(*sub));

    // These entries are still found; it is launchable that turns them down, so a caller must ask
    // both.
    for (const char* id : {"hidden.desktop", "tryexec.desktop", "noprogram.desktop"}) {
        const auto e = platform::findDesktopEntry(id);
        ASSERT_TRUE(e) << id;
        EXPECT_FALSE(platform::launchable(*e)) << id;
    }
    EXPECT_FALSE(platform::launchable(*platform::findDesktopEntry("link.desktop")));
    EXPECT_FALSE(platform::findDesktopEntry("absent.desktop"));
    EXPECT_FALSE(platform::findDesktopEntry("../escape.desktop"));
}

TEST_F(XdgFolders, ExecutablesAreFoundInPathOnly) {
    const std::string paint = program("paint");
    // Lies in the PATH folder but has no execute permission, so the lookup must pass it over.
    write(dir / "bin/notexec", "data");
    EXPECT_EQ(platform::findExecutable("paint"), paint);
    EXPECT_EQ(platform::findExecutable(paint), paint);
    EXPECT_FALSE(platform::findExecutable("notexec"));
    EXPECT_FALSE(platform::findExecutable("bin"));
    // The PATH set next begins with an empty element, which a shell would read as the current
    // folder.
    EXPECT_FALSE(platform::findExecutable(""));
    set("PATH", ":" + (dir / "nothing").string());
    EXPECT_FALSE(platform::findExecutable("paint")); // the current folder is never searched
}

TEST_F(XdgFolders, AStartedProgramGetsItsArgumentsAsTheyAreAndIsReapedWhenItEnds) {
    const fs::path out = dir / "out with space.txt";
    const fs::path script = dir / "bin/echoargs";
    // Writes eof when standard input has nothing to read, then one bracketed line for each
    // argument. The output is renamed into place when complete, so the final name does not show
    // half a text.
    write(script, "#!/bin/sh\nread line || line=eof\n"
                  "{ printf '%s\\n' \"$line\"; printf '[%s]\\n' \"$@\"; } > \"$1.tmp\"\n"
                  "mv \"$1.tmp\" \"$1\"\n");
    fs::permissions(script, fs::perms::owner_all);
    set("PATH", (dir / "bin").string() + ":/usr/bin:/bin"); // the script needs mv
    // A shell would expand or split the last four arguments; they must arrive unchanged. The first
    // one after the program's name tells the script where to write.
    auto child =
        platform::ChildProcess::start({"echoargs", out.string(), "a b", "$HOME", "*", "; rm"});
    ASSERT_TRUE(child);
    // The limit turns a child that hangs into a failed check instead of a test run that does not
    // end.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (child->running() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(child->running());
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "eof\n[" + out.string() + "]\n[a b]\n[$HOME]\n[*]\n[; rm]\n");

    // A program that cannot be found and an empty argument list are both reported by the return
    // value, without a child to wait for.
    EXPECT_FALSE(platform::ChildProcess::start({"missing"}));
    EXPECT_FALSE(platform::ChildProcess::start({}));
}

} // namespace
