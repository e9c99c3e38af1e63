// Paths given from outside: the command line and a drop on the folder window.
#include "CoreFixture.h"
#include "core/MainLoop.h"
#include "core/OpenFromOutside.h"
#include "core/Startup.h"
#include "folders/WorkFiles.h"
#include "ui/Toolkit.h"

#include <gtest/gtest.h>

namespace {

// Four folders under the home hold bitmaps: photos, photos/trip, elsewhere and elsewhere/inner. A
// plain start shows elsewhere, so tests open something else to see a change. The text file and the
// empty .bmp there are the files that must be refused.
struct OutsideFixture : CoreFixture {
    // A first start: no folder list yet (with a path given, the caller shows that path).
    explicit OutsideFixture(bool pathGiven = false) {
        writeBytes(home / "photos/a.bmp", tinyBmp());
        writeBytes(home / "photos/trip/b.bmp", tinyBmp());
        writeBytes(home / "photos/trip/b2.bmp", tinyBmp());
        writeBytes(home / "elsewhere/c.bmp", tinyBmp());
        writeBytes(home / "elsewhere/d.bmp", tinyBmp());
        writeBytes(home / "elsewhere/inner/e.bmp", tinyBmp());
        writeBytes(home / "elsewhere/notes.txt", "text");
        writeBytes(home / "elsewhere/empty.bmp", "");
        STARTUP(app, FileLocations::allIn(program.folder()), pathGiven);
    }
    std::string path(const std::string& relative) const { return home.folder() + relative; }
    std::string thumbsTitle() const { return title(WinThumbs); }
    std::string imageTitle() const { return title(WinImage); }
    // Gives an empty string when the window was not made or is gone, so comparing a title with ""
    // checks that no such window is open.
    std::string title(int window) const {
        const ui::Handle h = app.core.WindowHandle[window];
        return h != 0 && t.tk.exists(h) ? t.tk.text(h) : std::string();
    }
    // Only message boxes count, each as "title | text"; dialogs of other kinds are left out. An
    // empty result therefore means that no message was shown.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const ui::DialogRecord& r : t.desk.shown())
            if (r.kind == ui::DialogKind::MessageBox)
                texts.push_back(r.title + " | " + r.text);
        return texts;
    }
};

// Searching backwards from position 0 can match only at the very start. The callers end a folder's
// name with a space, so that "elsewhere " does not accept a title naming elsewhere/inner.
bool startsWith(const std::string& s, const std::string& prefix) {
    return s.rfind(prefix, 0) == 0;
}

} // namespace

TEST(CommandLine, OptionsAndPaths) {
    struct Case {
        std::vector<std::string> args;
        bool help, version;
        std::string unknown;
        std::vector<std::string> paths;
    };
    // Only the first unknown option is kept: with "--frobnicate", "x", "-q" the result names
    // --frobnicate, and x still counts as a path. After "--" everything is a path, even "--help"
    // and a lone "-".
    const Case cases[] = {
        {{}, false, false, "", {}},
        {{"a.jpg", "b.jpg"}, false, false, "", {"a.jpg", "b.jpg"}},
        {{"--help"}, true, false, "", {}},
        {{"-h", "x"}, true, false, "", {"x"}},
        {{"--version"}, false, true, "", {}},
        {{"--frobnicate", "x", "-q"}, false, false, "--frobnicate", {"x"}},
        {{"--", "--help", "-"}, false, false, "", {"--help", "-"}},
    };
    for (const Case& c : cases) {
        const CommandLine line = parseCommandLine(c.args);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.unknownOption, c.unknown);
        EXPECT_EQ(line.paths, c.paths);
    }
    // "." is dropped, "b/.." cancels out and the slash at the end goes, which leaves /a/c. The
    // root alone keeps its slash, and a relative path starts from the working folder.
    EXPECT_EQ(absolutePath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(absolutePath("/"), "/");
    EXPECT_EQ(absolutePath("x/y"), (fs::current_path() / "x/y").string());
}

TEST(CommandLine, FileUrisNameTheirPaths) {
    struct Case {
        std::string given, path;
    };
    // An argument is decoded only when the scheme, in either case, leads to an absolute path with
    // no host or with localhost. Another host, a relative path or no scheme leaves it as given,
    // escapes included. In "100%25%zz%4" only %25 is a full escape and becomes "%"; the other two
    // stay, giving "100%%zz%4".
    const Case cases[] = {
        {"file:///home/u/a%20b.jpg", "/home/u/a b.jpg"},
        {"file://localhost/home/u/%E5%86%99%E7%9C%9F.png", "/home/u/写真.png"},
        {"FILE:/x/%ff%2Fy", "/x/\xff/y"},          // the name's bytes, whatever they are
        {"file:///x/100%25%zz%4", "/x/100%%zz%4"}, // a stray "%" stays
        {"file://otherhost/x.jpg", "file://otherhost/x.jpg"},
        {"file:x.jpg", "file:x.jpg"},
        {"file://", "file://"},
        {"/plain/a%20b.jpg", "/plain/a%20b.jpg"},
        {"photo.jpg", "photo.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathOfArgument(c.given), c.path) << c.given;

    // A name that exists as given is that file.
    TempFolder here;
    // A folder really named "file:" makes the relative name below exist. Read as a URI, the same
    // text would mean "/a b.bmp".
    writeBytes(here / "file:" / "a%20b.bmp", tinyBmp());
    const fs::path before = fs::current_path();
    // The name is relative, so it exists only while the working folder is this one. That folder
    // belongs to the whole process and is put back afterwards for the tests that follow.
    fs::current_path(here.path());
    EXPECT_EQ(pathOfArgument("file:/a%20b.bmp"), "file:/a%20b.bmp");
    fs::current_path(before);
}

TEST(OpenPath, AFileShowsItsFolderAndItselfWithTheListsStepping) {
    OutsideFixture f;
    // Fixes the starting point: the titles checked below can then come only from OPENPATH.
    ASSERT_TRUE(startsWith(f.thumbsTitle(), "サムネイル画像ウィンドウ - " + f.path("elsewhere ")));

    EXPECT_TRUE(OPENPATH(f.app, f.path("photos/trip/b2.bmp")));
    EXPECT_TRUE(f.messages().empty()) << f.messages().front();
    EXPECT_TRUE(startsWith(f.thumbsTitle(), "サムネイル画像ウィンドウ - " + f.path("photos/trip ")))
        << f.thumbsTitle();
    EXPECT_EQ(f.imageTitle(), "個別画像ウィンドウ - " + f.path("photos/trip/b2.bmp"));
    EXPECT_EQ(f.app.viewer.NavigationEnabled, -1) << "b.bmp and b2.bmp step through";
    // The folder list is the one the folder dialog makes of that folder.
    EXPECT_EQ(f.app.folders.FolderList, std::vector<std::string>{f.path("photos/trip/")});
    EXPECT_EQ(f.app.folders.ScanRoot, f.path("photos/trip"));

    // The first folder of a list from a folder above it is not the file's: it is chosen.
    EXPECT_TRUE(OPENPATH(f.app, f.path("elsewhere/inner/e.bmp")));
    EXPECT_TRUE(
        startsWith(f.thumbsTitle(), "サムネイル画像ウィンドウ - " + f.path("elsewhere/inner ")));
}

TEST(OpenPath, AFolderShowsItself) {
    OutsideFixture f;
    // The path is given with a slash at its end, while the title is expected without one.
    EXPECT_TRUE(OPENPATH(f.app, f.path("elsewhere/inner/")));
    EXPECT_TRUE(
        startsWith(f.thumbsTitle(), "サムネイル画像ウィンドウ - " + f.path("elsewhere/inner ")))
        << f.thumbsTitle();
    EXPECT_EQ(f.imageTitle(), "");
}

TEST(OpenPath, WhatCannotBeShownIsNamedAndChangesNothing) {
    struct Case {
        std::string relative;
        std::string message;
    };
    // "%" stands for the path, filled in below. The empty .bmp gets the same message as the text
    // file, so a matching extension alone is not enough.
    const Case cases[] = {
        {"missing.jpg", "ファイルがありません | %\rが見つかりません。"},
        {"elsewhere/notes.txt", "画像形式の不一致 | %\rは処理対象となる画像形式ではありません。"},
        {"elsewhere/empty.bmp", "画像形式の不一致 | %\rは処理対象となる画像形式ではありません。"},
        {"nowhere/", "ファイルがありません | %\rが見つかりません。"},
    };
    for (const Case& c : cases) {
        // A new program for each case, so that the messages and the folder list of one do not
        // reach the next.
        OutsideFixture f;
        const auto list = f.app.folders.FolderList;
        const std::string before = f.thumbsTitle();
        // The answer has to be waiting before the call, because the message box comes up inside
        // OPENPATH.
        f.t.desk.queueAnswer(ui::Answer::Ok);
        EXPECT_FALSE(OPENPATH(f.app, f.path(c.relative)));
        std::string expected = c.message;
        std::string named = f.path(c.relative);
        // The message names the path without its final slash: "nowhere/" is reported as nowhere.
        if (named.back() == '/')
            named.pop_back();
        expected.replace(expected.find('%'), 1, named);
        EXPECT_EQ(f.messages(), std::vector<std::string>{expected}) << c.relative;
        EXPECT_EQ(f.app.folders.FolderList, list);
        EXPECT_EQ(f.thumbsTitle(), before);
    }
}

// Started with a path on a first start, the list is made of the path's folder: the home is not
// searched first. A path that cannot be shown leads to the plain start's search.
TEST(OpenPath, AFirstStartWithAPathMakesTheListOfItsFolder) {
    OutsideFixture f(true);
    // With a path given, STARTUP leaves the list empty; OPENPATH then fills it from the folder of
    // d.bmp.
    EXPECT_EQ(f.app.folders.FolderCount, 0);
    EXPECT_TRUE(OPENPATH(f.app, f.path("elsewhere/d.bmp")));
    EXPECT_TRUE(f.messages().empty()) << f.messages().front();
    EXPECT_EQ(f.app.folders.ScanRoot, f.path("elsewhere"));
    EXPECT_EQ(f.imageTitle(), "個別画像ウィンドウ - " + f.path("elsewhere/d.bmp"));

    OutsideFixture missing(true);
    missing.t.desk.queueAnswer(ui::Answer::Ok);
    EXPECT_FALSE(OPENPATH(missing.app, missing.path("gone.bmp")));
    // A refused path leaves the list still empty. SHOWSTART then searches the home and finds the
    // fixture's four folders.
    SHOWSTART(missing.app);
    EXPECT_EQ(missing.app.folders.ScanRoot, missing.home.path());
    EXPECT_EQ(missing.app.folders.FolderCount, 4);
}

TEST(OpenPath, AFolderDroppedOnTheFolderWindowOpensAsFromTheCommandLine) {
    OutsideFixture f;
    // %77 is "w", so the folder is found only if the dropped text is decoded as a URI, just like
    // an argument.
    f.t.tk.dropFiles(f.app.core.WindowHandle[WinFolder], {"file://" + f.path("else%77here")});
    // No loop runs by itself in the test: the drop is carried out by these passes, and the title
    // is read after them.
    for (int pass = 0; pass < 5; ++pass)
        MAINPASS(f.app);
    EXPECT_TRUE(startsWith(f.thumbsTitle(), "サムネイル画像ウィンドウ - " + f.path("elsewhere ")))
        << f.thumbsTitle();
}
