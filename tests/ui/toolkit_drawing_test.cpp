// Drawing into surfaces, fonts and text measurement, bitmap objects.
#include "platform/Files.h"
#include "platform/Gdi.h"
#include "ui/ColourTable.h"
#include "ui/TestToolkit.h"
#include "ui/resources/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace ui;

// Draws through the Toolkit into a window or a bitmap object and reads the pixels back. Each test
// gets a new toolkit and a cleared CANVAS window, so 0xD87965 at a point means that nothing was
// drawn there. SetUp registers the form before it creates the window, which is found by the form's
// name. The later tests reach the same surfaces through the Gdi as well, and check that both ways
// see one picture and one screen.
struct Drawing : ::testing::Test {
    TestToolkit t;
    Handle win = 0;

    void SetUp() override {
        FormTemplate f{.name = "CANVAS", .caption = "canvas", .outer = {0, 0, 320, 240}};
        f.font = {"ＭＳ Ｐゴシック", 15, false};
        f.backColour = 0xD87965;
        f.controls = {{.kind = ControlKind::Picture, .name = "PICTURE1", .rect = {0, 0, 200, 30}}};
        t.tk.registerForm(f);
        win = t.tk.createWindow("CANVAS");
        t.tk.clear(win);
    }
    // Returns a copy, so a picture taken before drawing stays as it was while the window changes.
    std::vector<platform::Pixel> pixels(Handle h) { return t.tk.surface(h).pixels; }
};

TEST_F(Drawing, ColourCodes) {
    EXPECT_EQ(colourOfCode(1), 0x808080u);
    EXPECT_EQ(colourOfCode(13), 0x00FFFFu);
    EXPECT_EQ(colourOfCode(5), 0x0000FFu);
    // An unknown code gives 0, which is also black, so the result does not tell the two apart; the
    // reverse lookup does report an unknown colour, with -1.
    EXPECT_EQ(colourOfCode(99), 0u);
    EXPECT_EQ(codeOfColour(0xC0C0C0), 14);
    EXPECT_EQ(codeOfColour(0x123456), -1);
}

TEST_F(Drawing, ExclusiveOrDrawnTwiceRestores) {
    Toolkit& tk = t.tk;
    // Text and a green square go in first, so that the exclusive-or has to restore a mixed
    // background and not just one colour.
    tk.drawText(win, 10, 10, "背景の文字", 0xFFFFFF);
    tk.fillRect(win, {0, 0}, {40, 40}, 0x00FF00);
    const auto before = pixels(win);
    auto twice = [&](const char* what, auto draw) {
        SCOPED_TRACE(what);
        draw();
        // Without this check a draw call that does nothing would pass as restoring the picture.
        EXPECT_NE(pixels(win), before);
        draw();
        EXPECT_EQ(pixels(win), before);
    };
    twice("band", [&] {
        // The band runs far past the right edge of the 320 pixel wide window; the part inside must
        // still flip back exactly.
        tk.fillRect(win, {122, 20}, {1500, 37}, colourOfCode(13), DrawMode::Xor);
    });
    twice("frame", [&] { tk.drawRect(win, {5, 5}, {60, 50}, colourOfCode(5), DrawMode::Xor); });
    twice("polyline", [&] {
        tk.drawPolyline(win, {{24, 4}, {3, 4}, {3, 25}, {24, 25}, {24, 4}}, 0xFFFFFF,
                        DrawMode::Xor);
    });
    twice("line", [&] { tk.drawLine(win, {0, 100}, {300, 130}, 0xFFFFFF, DrawMode::Xor); });
    twice("text", [&] { tk.drawTextXor(win, 20, 60, "ファイル名", 0xFFFFFF); });
    Handle bmp = tk.newBitmap(30, 20, 0x0000FF);
    twice("bitmap", [&] { tk.drawBitmap(win, bmp, -5, 200, DrawMode::Xor); }); // partly outside
}

TEST_F(Drawing, LinesLeaveTheirEndPointOut) {
    Toolkit& tk = t.tk;
    // The corner (3, 4) ends one segment and starts the next, and it is drawn; only the end of the
    // whole path, (3, 25), stays free.
    tk.drawPolyline(win, {{24, 4}, {3, 4}, {3, 25}}, 0xFFFFFF);
    EXPECT_EQ(tk.pixel(win, 24, 4), 0xFFFFFFu);
    EXPECT_EQ(tk.pixel(win, 3, 4), 0xFFFFFFu);
    EXPECT_EQ(tk.pixel(win, 3, 24), 0xFFFFFFu);
    EXPECT_EQ(tk.pixel(win, 3, 25), 0xD87965u) << "the last point is not drawn";
    tk.drawRect(win, {50, 50}, {59, 54}, 0);
    EXPECT_EQ(tk.pixel(win, 59, 54), 0u) << "rectangles include both corners";
    // A point inside the rectangle keeps the background, as drawRect draws the outline only.
    EXPECT_EQ(tk.pixel(win, 55, 52), 0xD87965u);
    tk.fillRect(win, {310, 230}, {400, 400}, 0); // clipped, no fault
    EXPECT_EQ(tk.pixel(win, 311, 231), 0u);
}

TEST_F(Drawing, TextIsMeasuredAndDrawnInTheObjectsFont) {
    Toolkit& tk = t.tk;
    int h15 = tk.textHeight(win, "警");
    EXPECT_GE(h15, 15);
    EXPECT_LE(h15, 17);
    EXPECT_EQ(tk.textHeight(win, "Ag"), h15) << "the line height, whatever the text";
    // A line break adds a full line height, so two lines measure exactly twice one.
    EXPECT_EQ(tk.textHeight(win, "一行\n二行"), 2 * h15);
    int narrow = tk.textWidth(win, "画像");
    int wide = tk.textWidth(win, "画像アドレス");
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(tk.textWidth(win, ""), 0);
    tk.setFontSize(win, 30);
    // The same text as for narrow, so only the new font size can make it wider.
    EXPECT_GT(tk.textWidth(win, "画像"), narrow);
    EXPECT_GT(tk.textHeight(win, "警"), h15);
    tk.setFontBold(win, true);
    EXPECT_TRUE(tk.font(win).bold);
    // Changing the size and the weight leaves the font's name alone.
    EXPECT_EQ(tk.font(win).name, "ＭＳ Ｐゴシック");

    // The proportional and the fixed font differ where they should.
    tk.setFont(win, {"ＭＳ ゴシック", 16, false});
    // Four narrow and four wide letters come out equally wide only in a fixed-pitch font.
    int fixedI = tk.textWidth(win, "iiii"), fixedW = tk.textWidth(win, "WWWW");
    EXPECT_EQ(fixedI, fixedW);
    tk.setFont(win, {"MS UI Gothic", 16, false});
    EXPECT_LT(tk.textWidth(win, "iiii"), tk.textWidth(win, "WWWW"));

    Handle pic = tk.control(win, "PICTURE1");
    // The colour has to be set before clear, which fills the box with it; the pixel check at the
    // end relies on white.
    tk.setBackColour(pic, 0xFFFFFF);
    tk.clear(pic);
    tk.drawText(pic, 2, 2, "X", 0x000000);
    int dark = 0;
    const auto& s = tk.surface(pic);
    for (platform::Pixel p : s.pixels)
        dark += (p & 0xFF) < 0x80; // dark where the glyph is
    EXPECT_GT(dark, 5) << "the glyph is drawn";
    EXPECT_EQ(tk.pixel(pic, 150, 20), 0xFFFFFFu) << "the background stays";
}

TEST_F(Drawing, BitmapObjects) {
    Toolkit& tk = t.tk;
    Handle b = tk.newBitmap(5, 3, 0x0000FF);
    ASSERT_NE(b, 0);
    EXPECT_TRUE(tk.isBitmap(b));
    EXPECT_FALSE(tk.exists(b)) << "bitmap objects are not windows";
    // A size of zero makes no bitmap and gives the null handle.
    EXPECT_EQ(tk.newBitmap(0, 5), 0);
    tk.setPixel(b, 4, 2, 0x00FF00);

    Handle copy = tk.copyBitmap(b);
    // Changed after the copy was taken: the copy must keep red at (0, 0) but already have the
    // green pixel set before it.
    tk.setPixel(b, 0, 0, 0);
    EXPECT_EQ(tk.pixel(copy, 0, 0), 0x0000FFu) << "a copy is independent";
    EXPECT_EQ(tk.pixel(copy, 4, 2), 0x00FF00u);

    // From 5 x 3 to 10 x 6 every pixel doubles: the green one at (4, 2) covers x 18 to 19 and y 14
    // to 15, and (20, 16) is the first point outside.
    tk.stretchBitmap(win, copy, {10, 10, 10, 6});
    EXPECT_EQ(tk.pixel(win, 10, 10), 0x0000FFu);
    EXPECT_EQ(tk.pixel(win, 19, 15), 0x00FF00u);
    EXPECT_EQ(tk.pixel(win, 20, 16), 0xD87965u);

    // Saved as a 24-bit bitmap file and read back.
    auto dir = std::filesystem::temp_directory_path() / "lumicade_ui_bitmap";
    std::filesystem::create_directories(dir);
    std::string path = (dir / "saved.bmp").string();
    tk.saveBitmapFile(copy, path);
    auto bytes = platform::readFile(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[28], 24) << "bit count";
    // Three rows of 16 bytes after 54 bytes of headers make 102.
    EXPECT_EQ(bytes.size(), 54u + 3 * 16u) << "rows of 15 bytes padded to 16";
    Handle back = tk.loadBitmapFile(path);
    ASSERT_NE(back, 0);
    EXPECT_EQ(tk.surface(back).pixels, tk.surface(copy).pixels);

    // Hostile or missing files give no object.
    EXPECT_EQ(tk.loadBitmapFile((dir / "missing.bmp").string()), 0);
    // 40 bytes end inside the 54 bytes of headers, so the file is cut before any pixel.
    bytes.resize(40);
    platform::writeFileAtomic((dir / "cut.bmp").string(), bytes);
    EXPECT_EQ(tk.loadBitmapFile((dir / "cut.bmp").string()), 0);
    std::filesystem::remove_all(dir);

    // The Gdi sees the same picture.
    platform::Gdi& gdi = tk.gdi();
    platform::Handle dc = gdi.createCompatibleDC(0);
    gdi.selectObject(dc, tk.gdiBitmap(copy));
    EXPECT_EQ(gdi.getPixel(dc, 4, 2), 0x00FF00u);
    // The context goes while the bitmap selected into it still exists; the bitmap is deleted after
    // it.
    gdi.deleteDC(dc);
    tk.deleteBitmap(copy);
    EXPECT_FALSE(tk.isBitmap(copy));
}

TEST_F(Drawing, DeviceContextsDrawIntoTheWindowSurface) {
    Toolkit& tk = t.tk;
    platform::Gdi& gdi = tk.gdi();
    DcHandle dc = tk.getDC(win);
    ASSERT_NE(dc, 0u);
    platform::Handle brush = gdi.createSolidBrush(0x00FFFF);
    // The rectangle is left, top, right, bottom with the right and bottom edges left out: pixels 5
    // to 9 are filled and (10, 10) is not.
    gdi.fillRect(dc, {5, 5, 10, 10}, brush);
    tk.releaseDC(win, dc);
    gdi.deleteObject(brush);
    EXPECT_EQ(tk.pixel(win, 5, 5), 0x00FFFFu);
    EXPECT_EQ(tk.pixel(win, 10, 10), 0xD87965u);

    // Held over the destruction of its window on purpose; setPixel must then report failure
    // instead of writing to a surface that is gone.
    DcHandle held = tk.getDC(win);
    tk.destroyWindow(win);
    EXPECT_FALSE(gdi.setPixel(held, 1, 1, 0)) << "a DC onto a destroyed window draws nowhere";
}

TEST_F(Drawing, ResourceBitmapsCarryTheirLabels) {
    Toolkit& tk = t.tk;
    Handle page = tk.loadResourceBitmap("page100");
    ASSERT_NE(page, 0);
    EXPECT_EQ(tk.surface(page).width, 20);
    EXPECT_EQ(tk.loadResourceBitmap("NO_SUCH_RESOURCE"), 0);

    Handle title = tk.loadResourceBitmap("F3TIT");
    ASSERT_NE(title, 0);
    const resources::ResourceBitmap* r = resources::findResource("F3TIT");
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->labels.empty());
    // The resource itself keeps its captions as separate labels, so its surface differs from that
    // of the loaded bitmap.
    EXPECT_NE(tk.surface(title).pixels, r->surface.pixels) << "the captions are drawn in";

    tk.setIcon(win, "CAT4"); // no fault; unknown names are ignored
    tk.setIcon(win, "NOPE");
}

TEST_F(Drawing, BeepDocumentsAndScreenDepth) {
    Toolkit& tk = t.tk;
    tk.beep();
    EXPECT_EQ(tk.beepCount(), 1);
    EXPECT_TRUE(tk.openDocument("/opt/app/ソフトウェア説明書.doc"));
    // The test desk keeps a list of the paths it was asked to open, which is how the call is
    // observed.
    EXPECT_EQ(t.desk.openedDocuments(),
              std::vector<std::string>{"/opt/app/ソフトウェア説明書.doc"});

    EXPECT_EQ(tk.screenDepth(), 32);
    // The screen changes after the toolkit was made, so a depth remembered from its start would
    // fail the checks below.
    t.desk.setScreen({800, 600}, 8);
    EXPECT_EQ(tk.screenDepth(), 8);
    EXPECT_EQ(tk.gdi().screenBits(), 8) << "the drawing objects see the same screen";
    EXPECT_EQ(tk.screenWidth(), 800);
}

} // namespace
