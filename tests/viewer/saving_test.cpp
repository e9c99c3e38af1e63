/*
 * Checks saving from the image window: the save dialog, overwriting the shown file, saving the
 * page held in slot 4, and converting without a dialog. A test paints a bitmap into the test
 * folder, opens it, queues the answers the dialogs will take, and then calls the command. What was
 * written is read back through the image library and compared with the painter function, the raw
 * bytes or an expected width. A completed save moves the window on to the file just written, so
 * later steps of a test build on the path and title left by earlier ones.
 */
#include "ViewerFixture.h"
#include "core/ErrorHandler.h"
#include "platform/Files.h"
#include "viewer/Convert.h"
#include "viewer/Saving.h"
#include "viewer/Toolbar.h"
#include "viewer/ViewCommands.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace viewer_test {
namespace {

namespace fs = std::filesystem;

// Few colours, so that GIF keeps them exactly; blocks of 8 keep JPEG close.
std::uint32_t blocks(int x, int y) {
    // Red, green, blue and white, with red in the low byte. Pixel (8, 0) takes index 1, and pixel
    // (0, 8) takes index 2.
    static const std::uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    return colours[(x / 8 + 2 * (y / 8)) % 4];
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    // Keeps the largest difference of the three channels, not their sum: 0x102030 against 0x122530
    // gives 5.
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

class SavingTest : public ViewerTest {
protected:
    // The tests of a refused or missing target expect a failed write to come up as a dialog, so
    // the handler is connected before a test body runs.
    SavingTest() { connectErrorHandler(app); }
    imglib::Library& lib() { return app.imaging.Loader.ImageLibrary; }
    Decoded decodeFile(const std::string& path) { return decode(lib(), lib().ToDIB(path)); }
    std::vector<std::uint8_t> bytes(const std::string& path) { return platform::readFile(path); }

    void saveAs(const std::string& path) {
        // The dialog takes its answer from the queue while the command runs, so the name has to be
        // queued first.
        t.desk.queueFile(path);
        SAVEASSHOWN(app);
    }
};

std::uint32_t gradient(int x, int y) {
    // Fits pictures of 64 x 48: the channels then run from 0 to 252, 0 to 235 and 81 to 191, so
    // none spills into its neighbour.
    return std::uint32_t(x * 4) | std::uint32_t(y * 5) << 8 | std::uint32_t(128 + x - y) << 16;
}

// Averages the worst channel error of the pixels, so a few poor pixels weigh little. The picture
// needs at least one pixel.
double meanError(const Decoded& d, const Painter& paint) {
    double sum = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x)
            sum += channelDistance(d.at(x, y), paint(x, y));
    return sum / (d.width * d.height);
}

TEST_F(SavingTest, EachFormatRoundTripsAtTheShownSize) {
    writeBmp("flat.bmp", 64, 48, 24, blocks);
    writeBmp("smooth.bmp", 64, 48, 24, gradient);
    struct Case {
        const char* source;
        const char* name;
        double tolerance; // mean channel error: only JPEG loses anything
        std::uint8_t signature;
    };
    for (const Case c :
         {Case{"flat.bmp", "out.bmp", 0, 'B'}, Case{"flat.bmp", "out.DIB", 0, 'B'},
          Case{"flat.bmp", "o.png", 0, 0x89}, Case{"flat.bmp", "o.gif", 0, 'G'},
          Case{"smooth.bmp", "photo.JPEG", 1.5, 0xFF}, Case{"smooth.bmp", "p.jpg", 1.5, 0xFF}}) {
        SCOPED_TRACE(c.name);
        // A save makes the written file the shown one, so the source is opened again; otherwise
        // p.jpg would be made from photo.JPEG and carry its losses as well.
        open(c.source);
        saveAs(folder() + c.name);
        const std::string path = folder() + c.name;
        ASSERT_TRUE(platform::fileExists(path));
        // The first byte shows that the name's extension chose the writer, in capitals too:
        // out.DIB must start like a bitmap and photo.JPEG like a JPEG.
        EXPECT_EQ(bytes(path)[0], c.signature);
        const Decoded d = decodeFile(path);
        ASSERT_EQ(d.width, 64);
        ASSERT_EQ(d.height, 48);
        EXPECT_LE(meanError(d, c.source == std::string("flat.bmp") ? blocks : gradient),
                  c.tolerance);
    }
    EXPECT_TRUE(platform::fileExists(app.folders.Work.workOut)); // rewritten for the library
}

TEST_F(SavingTest, TheDialogOffersTheFourFormatsAndTheLastName) {
    writeBmp("src.bmp", 16, 16);
    open("src.bmp");
    // An empty name stands for a cancelled dialog. The command code then stays 0, and the shown
    // path is kept.
    t.desk.queueFile("");
    SAVEASSHOWN(app);
    const ui::DialogRecord& d = t.desk.shown().back();
    EXPECT_EQ(d.title, "名前を付けて保存");
    EXPECT_EQ(d.initialName, "*.bmp");
    ASSERT_EQ(d.filters.size(), 4u);
    EXPECT_EQ(d.filters[0].label, "ビットマップ ファイル(*.BMP,*.DIB)");
    EXPECT_EQ(d.filters[1].patterns, (std::vector<std::string>{"*.JPG", "*.JPEG"}));
    EXPECT_EQ(d.filters[3].label, "ＧＩＦ       ファイル(*.GIF)");
    EXPECT_EQ(app.core.CommandCode, 0);
    EXPECT_EQ(app.viewer.FullPath, folder() + "src.bmp"); // cancelled: nothing changed

    saveAs(folder() + "b.png");
    EXPECT_EQ(app.core.CommandCode, 85);
    t.desk.queueFile("");
    SAVEASSHOWN(app);
    // Before the first save the dialog proposed a bare pattern; now it proposes the full path of
    // the last one.
    EXPECT_EQ(t.desk.shown().back().initialName, folder() + "b.png");
}

TEST_F(SavingTest, ThePictureIsSavedAsShown) {
    writeBmp("big.bmp", 800, 600);
    writeBmp("pal.bmp", 30, 20, 8);
    open("big.bmp");
    t.tk.setText(app.core.EditHandle[5], "400");
    t.tk.setText(app.core.EditHandle[6], "300");
    SIZEBOXES(app);
    saveAs(folder() + "half.bmp");
    const Decoded half = decodeFile(folder() + "half.bmp");
    EXPECT_EQ(half.width, 400);
    EXPECT_EQ(half.height, 300);
    // 800 x 600 shown at 400 x 300 takes every second source pixel, so (3, 0) comes from (6, 0)
    // and (0, 2) from (0, 4).
    EXPECT_EQ(half.at(3, 0), checker(6, 0));
    EXPECT_EQ(half.at(0, 2), checker(0, 4));

    // An 8-bit picture is shown, and so saved, with 16 bits per pixel.
    open("pal.bmp");
    saveAs(folder() + "pal16.bmp");
    const std::vector<std::uint8_t> file = bytes(folder() + "pal16.bmp");
    // The bit count sits 14 bytes into the info header, which follows the 14-byte file header, low
    // byte first.
    EXPECT_EQ(file[28] | file[29] << 8, 16);
    const Decoded d = decodeFile(folder() + "pal16.bmp");
    EXPECT_EQ(d.at(4, 0), checker(4, 0));
}

TEST_F(SavingTest, SaveAsRetitlesAndTheNextOverwriteGoesThere) {
    writeBmp("a.bmp", 32, 24, 24, blocks);
    open("a.bmp");
    const auto original = bytes(folder() + "a.bmp");
    saveAs(folder() + "b.png");
    EXPECT_EQ(title(), folder() + "b.png");
    EXPECT_EQ(app.viewer.FullPath, folder() + "b.png");
    // The zoom makes the window's picture differ from b.png on disk: 32 grows by a tenth to 35.2,
    // shown as 35, the width expected below.
    ZOOMIN(app);
    // A marker value: overwriting must leave this path as it found it.
    app.core.ImageFilePath = "kept.bmp";
    OVERWRITESHOWN(app);
    EXPECT_EQ(app.core.ImageFilePath, "kept.bmp");
    EXPECT_EQ(decodeFile(folder() + "b.png").width, 35);
    EXPECT_EQ(bytes(folder() + "a.bmp"), original);
    EXPECT_TRUE(app.imaging.Slots.PixelString[5].size() <= 100); // given back
}

TEST_F(SavingTest, AnExtensionOfNoWriterWritesNothingAndSaysSo) {
    writeBmp("a.bmp", 16, 16);
    writeFile("photo.tga", {1, 2, 3});
    open("a.bmp");
    const std::string shown = title();
    // The last extension alone counts, so the .jpg inside photo.jpg.old does not help it, and a
    // name without an extension is refused as well.
    for (const char* name : {"photo.jpg.old", "noext", "x.tiff"}) {
        SCOPED_TRACE(name);
        t.desk.queueAnswer(ui::Answer::Ok);
        saveAs(folder() + name);
        EXPECT_FALSE(fs::exists(folder() + name));
        EXPECT_EQ(t.desk.shown().back().title, "画像形式の不一致");
        EXPECT_EQ(t.desk.shown().back().text, "処理対象となる画像形式ではありません。");
        EXPECT_EQ(title(), shown);
        EXPECT_EQ(app.viewer.FullPath, folder() + "a.bmp");
    }
    // Overwriting a file of a plug-in format leaves it alone.
    app.viewer.FullPath = folder() + "photo.tga";
    // The stamp is made to match the new path. Without this the file would look changed on disk,
    // and the question about overwriting could come before the refusal of the format.
    app.viewer.FullPathStamp = platform::fileStamp(app.viewer.FullPath);
    t.desk.queueAnswer(ui::Answer::Ok);
    OVERWRITESHOWN(app);
    EXPECT_EQ(bytes(folder() + "photo.tga"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(t.desk.shown().back().title, "画像形式の不一致");
}

// Another program changed the shown file: 上書き保存 asks before the newer file is lost, and
// only a Yes writes. A rename, a file gone and this program's own saves ask nothing.
TEST_F(SavingTest, OverwritingAFileChangedOnDiskAsksFirst) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
        bool asks;
    };
    const std::vector<Case> cases{
        {"replaced",
         [&](const std::string& p) {
             // The new file is written beside the old one and moved over it, so the path stays
             // while the file behind it is another.
             writeBmp("new.bmp", 16, 16, 24, blocks);
             fs::rename(folder() + "new.bmp", p);
         },
         true},
        {"rewritten, same size",
         [&](const std::string& p) {
             writeBmp("a.bmp", 16, 16, 24, blocks);
             // The size does not change here, and a rewrite straight after the open might keep the
             // same time, so the time is moved on to make the change visible.
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(5));
         },
         true},
        {"grown", [&](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }, true},
        {"renamed",
         [&](const std::string& p) {
             // The window follows the rename, and the file itself is untouched, so its stamp still
             // holds and nothing is asked.
             fs::rename(p, folder() + "moved.bmp");
             app.viewer.FullPath = folder() + "moved.bmp";
         },
         false},
        {"deleted", [&](const std::string& p) { fs::remove(p); }, false},
    };
    for (const Case& c : cases) {
        for (const ui::Answer answer : {ui::Answer::No, ui::Answer::Yes}) {
            SCOPED_TRACE(std::string(c.name) + (answer == ui::Answer::Yes ? " / yes" : " / no"));
            // Clears what the renamed case left behind; removing a file that is not there is no
            // error.
            fs::remove(folder() + "moved.bmp");
            writeBmp("a.bmp", 16, 16);
            open("a.bmp");
            // 16 grows to 17.6, shown as 18, so a width of 18 on disk proves that the zoomed
            // picture was written.
            ZOOMIN(app);
            c.change(folder() + "a.bmp");
            // Read after the change, because the renamed case moves the path.
            const std::string target = app.viewer.FullPath;
            const std::vector<std::uint8_t> before =
                fs::exists(target) ? bytes(target) : std::vector<std::uint8_t>{};
            t.desk.clearShown();
            if (c.asks)
                t.desk.queueAnswer(answer);
            OVERWRITESHOWN(app);
            if (!c.asks) {
                EXPECT_TRUE(t.desk.shown().empty());
                EXPECT_EQ(decodeFile(target).width, 18);
                // Without a question the answer plays no part, so a second round would only repeat
                // the first.
                break;
            }
            ASSERT_EQ(t.desk.shown().size(), 1u);
            const ui::DialogRecord& box = t.desk.shown()[0];
            EXPECT_EQ(box.text, "a.bmp は既に存在します。上書きしますか？");
            EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
            EXPECT_EQ(box.preferred, ui::Answer::No);
            if (answer == ui::Answer::No) {
                EXPECT_EQ(bytes(target), before);
                continue;
            }
            EXPECT_EQ(decodeFile(target).width, 18);
            // What this program wrote is what the window shows: the next save asks nothing.
            t.desk.clearShown();
            // Passes only if the first save renewed the stamp; with the old one the program would
            // take its own file for a foreign change.
            OVERWRITESHOWN(app);
            EXPECT_TRUE(t.desk.shown().empty());
        }
    }
}

TEST_F(SavingTest, AReadOnlyTargetIsRefusedAndKept) {
    writeBmp("a.bmp", 16, 16);
    open("a.bmp");
    ZOOMIN(app);
    const auto original = bytes(folder() + "a.bmp");
    fs::permissions(folder() + "a.bmp", fs::perms::owner_read);
    // An account that ignores file modes, such as root, could write the file anyway, so the
    // refusal cannot be tested there.
    if (!platform::isReadOnly(folder() + "a.bmp"))
        GTEST_SKIP() << "running with rights that ignore file modes";
    t.desk.queueAnswer(ui::Answer::Ok);
    OVERWRITESHOWN(app);
    EXPECT_EQ(t.desk.shown().back().title, "アクセス拒否");
    EXPECT_EQ(bytes(folder() + "a.bmp"), original);
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + folder() + "a.bmp");
}

TEST_F(SavingTest, AVanishedFolderCanBeRetriedOrGivenUp) {
    fs::create_directories(dir / "usb");
    writeBmp("usb/a.bmp", 16, 16);
    open("usb/a.bmp");
    const std::string target = folder() + "usb/a.bmp";
    fs::remove_all(dir / "usb");
    // Retry asks again while the folder is missing; Cancel gives the save up.
    t.desk.queueAnswer(ui::Answer::Retry);
    t.desk.queueAnswer(ui::Answer::Cancel);
    OVERWRITESHOWN(app);
    // One box for the first failure, answered with Retry, and one for the repeated attempt,
    // answered with Cancel.
    EXPECT_EQ(t.desk.shown().size(), 2u);
    EXPECT_EQ(t.desk.shown()[0].title, "準備の催促");
    EXPECT_EQ(t.desk.shown()[0].buttons, ui::Buttons::RetryCancel);
    EXPECT_FALSE(fs::exists(target));

    t.desk.clearShown();
    t.desk.queueAnswer(ui::Answer::Cancel);
    // The same question for a folder that never existed: giving up must neither create it nor move
    // the window off its old path.
    saveAs(dir.string() + "/gone/x.bmp");
    EXPECT_EQ(t.desk.shown().back().title, "準備の催促");
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(app.viewer.FullPath, target);
}

TEST_F(SavingTest, ThePageCaptureIsSavedFromSlot4) {
    // A page capture as the thumbnail window leaves it: slot 4's description and pixel string.
    imaging::SlotTables& slots = app.imaging.Slots;
    platform::BitmapInfoHeader& h = slots.Description[4].bmiHeader;
    h = {};
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = 24;
    // Three pixels of 3 bytes make 9, padded to a multiple of four: 12 bytes a row, for two rows.
    h.biSizeImage = 2 * 12;
    slots.PixelString[4] = {0,   0,   255, 0, 255, 0, 255, 0, 0, 0, 0, 0,
                            255, 255, 255, 0, 0,   0, 1,   2, 3, 0, 0, 0};
    t.desk.queueFile(folder() + "page.png");
    SAVEPAGE(app);
    const Decoded d = decodeFile(folder() + "page.png");
    ASSERT_EQ(d.width, 3);
    EXPECT_EQ(d.at(0, 1), 0x0000FFu); // bottom row first in the string
    EXPECT_EQ(d.at(0, 0), 0xFFFFFFu);
    EXPECT_EQ(app.viewer.ConversionSlot, 4);
}

TEST_F(SavingTest, ConvertWritesWhatTheWindowWouldSave) {
    writeBmp("a.bmp", 800, 600);
    std::string reason;
    EXPECT_EQ(
        CONVERTIMAGE(app, folder() + "a.bmp", folder() + "a.png", std::pair{400, 300}, reason), 0);
    const Decoded d = decodeFile(folder() + "a.png");
    EXPECT_EQ(d.width, 400);
    EXPECT_EQ(d.at(3, 2), checker(6, 4));
    EXPECT_EQ(CONVERTIMAGE(app, folder() + "a.bmp", folder() + "b.JPEG", std::nullopt, reason), 0);
    EXPECT_EQ(decodeFile(folder() + "b.JPEG").width, 800);

    struct Case {
        std::string file, out;
        std::optional<std::pair<int, int>> size;
    };
    // In turn: a format without a writer, a width below 1, a height above 2500, and a missing
    // source. Each must return 1.
    for (const Case& c : {Case{"a.bmp", "a.tga", std::nullopt}, Case{"a.bmp", "c.bmp", {{0, 5}}},
                          Case{"a.bmp", "c.bmp", {{5, 2501}}}, Case{"missing.bmp", "c.bmp", {}}}) {
        // Emptied so that a reason left by the case before cannot pass for this one.
        reason.clear();
        EXPECT_EQ(CONVERTIMAGE(app, folder() + c.file, folder() + c.out, c.size, reason), 1)
            << c.out;
        EXPECT_FALSE(reason.empty());
        EXPECT_FALSE(fs::exists(folder() + c.out));
    }
    // Failures come back through the return value and the reason; a conversion never stops to ask.
    EXPECT_TRUE(t.desk.shown().empty());
}

} // namespace
} // namespace viewer_test
