// External editing and printing through a stand-in paint program.
#include "edit_fixture.h"
#include "fileops/Delete.h"
#include "imaging/PageBuffer.h"
#include "info/OleClient.h"
#include "platform/Files.h"
#include "thumbs/Forms.h"
#include "viewer/Saving.h"
#include "viewer/Toolbar.h"

#include <sys/wait.h>

namespace edit_test {
namespace {

using Edit = EditTest;

TEST_F(Edit, AShownSizeAbove2000IsRefusedAndAcceptedOnceZoomedOut) {
    installStub();
    writeBmp("big.bmp", 2001, 100);
    open("big.bmp");
    SHOWOWNSIZE(app); // it opens fitted to the screen
    t.desk.queueAnswer(ui::Answer::Ok);
    EDITSTART(app, EditModeEdit);
    ASSERT_EQ(t.desk.shown().size(), 1u);
    EXPECT_EQ(t.desk.shown()[0].title, "加工中止");
    EXPECT_EQ(t.desk.shown()[0].text, "2000x2000以上の大きさの画像はメモリー容量が足りなく"
                                      "恐れがあるので縮小して下さい。");
    EXPECT_EQ(t.desk.shown()[0].owner, window());
    EXPECT_FALSE(editOpen(app));
    EXPECT_FALSE(platform::fileExists(app.folders.Work.workOut));

    applyShownSize(app, 1100, 90);
    EDITSTART(app, EditModeEdit);
    EXPECT_TRUE(editOpen(app));
    EXPECT_EQ(app.imaging.Slots.PixelBuf.size(), 161u); // room for the paint program
    const std::vector<std::string> args = stubArguments();
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[0], "--edit");
    const std::string copy = args[1];
    EXPECT_EQ(platform::fileNamePart(copy), "big.bmp の加工・装飾・修正.bmp");
    EXPECT_TRUE(copy.starts_with((dir / "tmp" / "lumicade-edit-").string())) << copy;
    expectFile(copy, 1100, 90,
               [](int x, int y) { return viewer_test::checker(x * 2001 / 1100, y * 100 / 90); });
    expectFile(app.folders.Work.workOut, 1100, 90, [&](int x, int y) {
        return t.tk.pixel(window(), app.viewer.X0 + x, app.viewer.Y0 + y);
    });

    quit();
    EXPECT_TRUE(runUntil([&] { return !editOpen(app); })) << "the watch did not end";
    EXPECT_FALSE(app.info.edit.Client[1].hasObject);
    EXPECT_FALSE(fs::exists(platform::folderPart(copy)));
    EXPECT_EQ(takebacks, 0);
}

TEST_F(Edit, EachSaveComesBackAtItsSizeAndAnOverwriteSaveWritesIt) {
    installStub();
    const std::string path = writeBmp("pic.bmp", 40, 30);
    const std::vector<std::uint8_t> original = platform::readFile(path);
    open("pic.bmp");
    const std::string title = this->title();
    EDITSTART(app, EditModeEdit);
    ASSERT_EQ(stubArguments().size(), 2u);

    // The first piece of the save is no picture yet: only the whole one comes back.
    stubSaves(viewer_test::bmpBytes(50, 20, 24, inverted));
    ASSERT_TRUE(runUntil([&] { return takebacks == 1; }));
    expectShown(50, 20, inverted);
    EXPECT_EQ(t.tk.text(app.core.EditHandle[5]), "50");
    EXPECT_EQ(app.viewer.Zoomed, -1);
    EXPECT_EQ(this->title(), title);
    EXPECT_EQ(app.viewer.FullPath, path);
    EXPECT_EQ(platform::readFile(path), original);
    EXPECT_FALSE(platform::fileExists(app.folders.Work.editData));
    EXPECT_EQ(app.imaging.Slots.PixelBuf.size(), 161u);

    stubSaves(viewer_test::bmpBytes(61, 25, 8, stripes));
    ASSERT_TRUE(runUntil([&] { return takebacks == 2; }));
    expectShown(61, 25, stripes);
    EXPECT_TRUE(editOpen(app));

    OVERWRITESHOWN(app);
    expectFile(path, 61, 25, stripes);

    quit();
    EXPECT_TRUE(runUntil([&] { return !editOpen(app); }));
    EXPECT_EQ(takebacks, 2);
    expectShown(61, 25, stripes);
}

// An edit belongs to its file: once the window shows another one, later saves are not taken
// into it and an overwrite save writes the file the window shows, unedited. What the program
// saved meanwhile is kept, running or ended, and comes back when the window shows the file it
// was started on again. A rename keeps the edit.
TEST_F(Edit, AnEditEndsWhenTheWindowShowsAnotherFileAndFollowsARename) {
    installStub();
    makeList(2);
    const std::string other = writeBmp("other.bmp", 100, 80);
    struct Leave {
        const char* how;
        std::function<void()> leave;
        bool programEndsFirst; // before the user comes back
    };
    const std::vector<Leave> leaves{
        {"step",
         [&] {
             app.viewer.NavigationStep = 1;
             SHOWIMAGE(app);
         },
         false},
        {"open", [&] { open("other.bmp"); }, true},
        {"delete", [&] { MARKSHOWNDELETED(app); }, true},
    };
    for (const auto& [how, leave, programEndsFirst] : leaves) {
        SCOPED_TRACE(how);
        app.viewer.CurrentIndex = 0;
        app.viewer.NavigationStep = 0;
        SHOWIMAGE(app);
        const std::string started = app.viewer.FullPath;
        const std::vector<std::uint8_t> startedBytes = platform::readFile(started);
        fs::remove(stubFolder / "args");
        EDITSTART(app, EditModeEdit);
        const std::vector<std::string> args = stubArguments();
        ASSERT_EQ(args.size(), 2u);
        leave();
        const std::string shown = app.viewer.FullPath;
        const int w = app.viewer.ShownWidth, h = app.viewer.ShownHeight;
        pass();
        EXPECT_FALSE(editOpen(app));
        EXPECT_FALSE(app.info.edit.Client[1].hasObject);
        ASSERT_EQ(app.info.edit.Released.size(), 1u); // the program stays open

        stubSaves(viewer_test::bmpBytes(50, 20, 24, inverted));
        ASSERT_TRUE(runUntil([&] { return saveWritten(); }));
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        runUntil([&] { return std::chrono::steady_clock::now() > settle; });
        EXPECT_EQ(takebacks, 0);
        EXPECT_EQ(app.viewer.ShownWidth, w);
        EXPECT_EQ(app.viewer.ShownHeight, h);
        if (app.viewer.FileOpsEnabled != 0) {
            OVERWRITESHOWN(app);
            expectFile(shown, w, h, viewer_test::checker);
        }
        if (shown != started) {
            EXPECT_EQ(platform::readFile(started), startedBytes);
        }
        if (programEndsFirst) {
            quit();
            ASSERT_TRUE(
                runUntil([&] { return !info::serverRunning(app.info.edit.Released[0].client); }));
            pass();
            ASSERT_EQ(app.info.edit.Released.size(), 1u); // the save waits for its file
            expectFile(args[1], 50, 20, inverted);
        }

        app.viewer.CurrentIndex = 0;
        app.viewer.NavigationStep = 0;
        SHOWIMAGE(app);
        ASSERT_TRUE(runUntil([&] { return app.viewer.ShownWidth == 50; }));
        expectShown(50, 20, inverted);
        quit();
        ASSERT_TRUE(runUntil([&] { return !editOpen(app) && app.info.edit.Released.empty(); }));
        EXPECT_FALSE(fs::exists(platform::folderPart(args[1])));
        fs::remove(stubFolder / "quit");
        while (t.tk.deliverEvent()) {
        }
        takebacks = 0;
    }

    // Renamed while it is edited, the file keeps its edit.
    open("other.bmp");
    fs::remove(stubFolder / "args");
    EDITSTART(app, EditModeEdit);
    ASSERT_EQ(stubArguments().size(), 2u);
    fs::rename(other, folder() + "renamed.bmp");
    app.viewer.FullPath = folder() + "renamed.bmp";
    stubSaves(viewer_test::bmpBytes(50, 20, 24, inverted));
    ASSERT_TRUE(runUntil([&] { return takebacks == 1; }));
    expectShown(50, 20, inverted);
    EXPECT_TRUE(editOpen(app));
}

// Every wait asks whether an event is pending: a finished save and the program's end must be
// pending events before any pass of the main loop looks at the edit.
TEST_F(Edit, ASaveAndTheProgramsEndArePendingEventsForEveryWait) {
    installStub();
    writeBmp("pic.bmp", 40, 30);
    open("pic.bmp");
    EDITSTART(app, EditModeEdit);
    ASSERT_EQ(stubArguments().size(), 2u);
    while (t.tk.deliverEvent()) {
    }
    ASSERT_FALSE(t.tk.eventPending());

    stubSaves(viewer_test::bmpBytes(50, 20, 24, inverted));
    ASSERT_TRUE(waitFor([&] { return saveWritten(); }));
    EXPECT_TRUE(t.tk.eventPending()) << "the save wakes no wait";
    ASSERT_TRUE(runUntil([&] { return takebacks == 1; }));
    expectShown(50, 20, inverted);
    while (t.tk.deliverEvent()) {
    }

    const int pid = app.info.edit.Client[1].server->pid();
    quit();
    ASSERT_TRUE(waitFor([&] { return zombie(pid); }));
    EXPECT_TRUE(t.tk.eventPending()) << "the program's end wakes no wait";
    pass();
    EXPECT_FALSE(editOpen(app));
    EXPECT_FALSE(zombie(pid)) << "reaped";
}

TEST_F(Edit, AProgramThatSavesAndEndsAtOnceStillHandsItsPictureBack) {
    installStub();
    writeBmp("pic.bmp", 40, 30);
    open("pic.bmp");
    app.info.edit.QuietMs = 5000; // it may end before the save counts as settled
    EDITSTART(app, EditModeEdit);
    ASSERT_EQ(stubArguments().size(), 2u);
    stubSaves(viewer_test::bmpBytes(33, 44, 24, inverted), "last.bmp");
    ASSERT_TRUE(runUntil([&] { return !editOpen(app); }));
    expectShown(33, 44, inverted);
    // Taken back once: by the watch's update, or at the program's end when there was none.
    EXPECT_LE(takebacks, 1);
}

TEST_F(Edit, AStartAgainReplacesTheObjectAndClosingTheWindowDeletesIt) {
    installStub();
    writeBmp("pic.bmp", 40, 30);
    open("pic.bmp");
    EDITSTART(app, EditModeEdit);
    const std::string first = stubArguments().at(1);
    fs::remove(stubFolder / "args");
    EDITSTART(app, EditModeEdit);
    const std::string second = stubArguments().at(1);
    EXPECT_NE(platform::folderPart(first), platform::folderPart(second));
    // The first program still runs: its folder stays until it ends.
    EXPECT_TRUE(fs::exists(first));

    releaseEditObject(app, EditModeEdit);
    EXPECT_FALSE(editOpen(app));
    quit();
    // The window still shows the file: a program that runs on takes the edit up again until it
    // ends.
    ASSERT_TRUE(runUntil([&] { return app.info.edit.Released.empty() && !editOpen(app); }));
    EXPECT_FALSE(fs::exists(platform::folderPart(first)));
    EXPECT_FALSE(fs::exists(platform::folderPart(second)));
}

// The end of this program does not end the paint program: its later saves land in a file that
// stays.
TEST_F(Edit, APaintProgramOutlivingTheProgramStillSavesIntoItsCopy) {
    installStub();
    writeBmp("pic.bmp", 40, 30);
    open("pic.bmp");
    EDITSTART(app, EditModeEdit);
    const std::string copy = stubArguments().at(1);
    const int pid = app.info.edit.Client[1].server->pid();
    releaseEditObjects(app);
    EXPECT_TRUE(app.info.edit.Released.empty());
    const std::vector<std::uint8_t> saved = viewer_test::bmpBytes(50, 20, 24, inverted);
    // The stand-in saves and runs on, so that the save is seen before its end removes the folder.
    stubSaves(saved);
    ASSERT_TRUE(waitFor(
        [&] { return saveWritten() && fs::exists(copy) && platform::readFile(copy) == saved; }));
    quit();
    // Once the program has ended (reaped here by its parent, after the end by the system), its
    // folder goes.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    EXPECT_TRUE(waitFor([&] { return !fs::exists(platform::folderPart(copy)); }));
}

// The page rendered at 96 dots an inch: what is not white, and its colours there.
struct RenderedPage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgb[3 * (std::size_t(y) * std::size_t(width) + std::size_t(x))];
        return p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16;
    }
    ui::Rect inked() const {
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != 0xFFFFFF) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        return {left, top, right - left + 1, bottom - top + 1};
    }
};

RenderedPage render(const fs::path& pdf) {
    const fs::path out = pdf.parent_path() / "page";
    const std::string command =
        "pdftoppm -r 96 -singlefile '" + pdf.string() + "' '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out.string() + ".ppm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    RenderedPage page;
    in >> magic >> page.width >> page.height >> maximum;
    in.get();
    page.rgb.resize(std::size_t(page.width) * std::size_t(page.height) * 3);
    in.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
    EXPECT_EQ(magic, "P6");
    return page;
}

bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 48)
            return false;
    return true;
}

// The picture as shown lies on the page at its size, the middle of each square in its colour.
void expectPrinted(const fs::path& pdf, int w, int h, const viewer_test::Painter& paint) {
    ASSERT_TRUE(fs::exists(pdf));
    const RenderedPage page = render(pdf);
    const ui::Rect r = page.inked();
    EXPECT_NEAR(r.w, w, 1);
    EXPECT_NEAR(r.h, h, 1);
    EXPECT_NEAR(r.x + r.w / 2, page.width / 2, 2) << "centred";
    auto plain = [&](int x, int y) { // no edge of the picture's own within two pixels
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (paint(x + dx, y + dy) != paint(x, y))
                    return false;
        return true;
    };
    int checked = 0;
    for (int y = 3; y < h - 3; y += 3)
        for (int x = 3; x < w - 3; x += 3)
            if (plain(x, y)) {
                ++checked;
                EXPECT_TRUE(near(page.at(r.x + x, r.y + y), paint(x, y))) << x << "," << y;
            }
    EXPECT_GT(checked, 20);
}

TEST_F(Edit, PrintingGoesThroughThePrintDialogIntoTheChosenPdf) {
    writeBmp("pic.bmp", 40, 30);
    open("pic.bmp");
    applyShownSize(app, 80, 60);
    const fs::path pdf = dir / "out" / "image.pdf";
    fs::create_directories(pdf.parent_path());
    t.desk.queuePrint(pdf.string());
    EDITSTART(app, EditModePrintImage);
    ASSERT_EQ(t.desk.shown().size(), 1u);
    EXPECT_EQ(t.desk.shown()[0].kind, ui::DialogKind::Print);
    EXPECT_EQ(t.desk.shown()[0].title, "pic.bmp の印刷");
    EXPECT_EQ(t.desk.shown()[0].owner, window());
    expectPrinted(pdf, 80, 60, [&](int x, int y) {
        return t.tk.pixel(window(), app.viewer.X0 + x, app.viewer.Y0 + y);
    });
    EXPECT_FALSE(editOpen(app)); // nothing comes back from a print

    fs::remove(pdf);
    t.desk.queuePrint(std::nullopt);
    EDITSTART(app, EditModePrintImage);
    EXPECT_FALSE(fs::exists(pdf)) << "cancelled";
    EXPECT_EQ(t.desk.shown().size(), 2u) << "no message";

    // Without a printer the dialog still comes, for a PDF file; only without both the user is
    // told.
    t.desk.setPrinterAvailable(false);
    t.desk.queuePrint(pdf.string());
    EDITSTART(app, EditModePrintImage);
    ASSERT_EQ(t.desk.shown().size(), 3u);
    EXPECT_EQ(t.desk.shown()[2].kind, ui::DialogKind::Print);
    EXPECT_TRUE(fs::exists(pdf));
    t.desk.setPrintsToFile(false);
    t.desk.queueAnswer(ui::Answer::Ok);
    EDITSTART(app, EditModePrintImage);
    ASSERT_EQ(t.desk.shown().size(), 4u);
    EXPECT_EQ(t.desk.shown()[3].title, "印刷中止");
    EXPECT_EQ(t.desk.shown()[3].text,
              "使用できるプリンターが見つかりません。\rプリンターを設定して下さい。");
}

TEST_F(Edit, ThePagePrintPrintsTheCapturedWindow) {
    registerThumbForms(t.tk);
    const ui::Handle w = t.tk.createWindow("FORM3");
    app.core.WindowHandle[WinThumbs] = w;
    t.tk.setClientSize(w, 300, 120);
    t.tk.fillRect(w, {0, 0}, {299, 119}, 0x00FF00);
    t.tk.fillRect(w, {96, 0}, {145, 59}, 0x0000FF); // left of 96 is not captured
    t.tk.fillRect(w, {150, 60}, {299, 119}, 0xFF8040);
    app.thumbs.CaptureWidth = 180;
    app.thumbs.CaptureHeight = 100;
    imaging::PAGECAPTURE(app);

    const fs::path pdf = dir / "out" / "page.pdf";
    fs::create_directories(pdf.parent_path());
    t.desk.queuePrint(pdf.string());
    EDITSTART(app, EditModePrintPage);
    EXPECT_EQ(t.desk.shown().at(0).title, "サムネイル画像の印刷");
    EXPECT_EQ(t.desk.shown().at(0).owner, w);
    expectPrinted(pdf, 180, 100, [&](int x, int y) { return t.tk.pixel(w, 96 + x, y); });
}

TEST_F(Edit, WithoutAPaintProgramTheUserIsTold) {
    setEnv("PATH", (dir / "none").string());
    writeBmp("pic.bmp", 40, 30);
    open("pic.bmp");
    t.desk.queueAnswer(ui::Answer::Ok);
    EDITSTART(app, EditModeEdit);
    ASSERT_EQ(t.desk.shown().size(), 1u);
    EXPECT_EQ(t.desk.shown()[0].text,
              "ビットマップ画像を扱えるペイントプログラムが見つかりません。\r"
              "ペイントプログラムをインストールして下さい。");
    EXPECT_EQ(t.desk.shown()[0].owner, window());
    EXPECT_EQ(t.desk.shown()[0].title, "加工中止");
    EXPECT_FALSE(editOpen(app));
    EXPECT_FALSE(platform::fileExists(app.folders.Work.workOut));
    // Nothing to hand over (no page captured yet): no message either.
    EDITSTART(app, EditModePrintPage);
    EXPECT_EQ(t.desk.shown().size(), 1u);
}

} // namespace
} // namespace edit_test
