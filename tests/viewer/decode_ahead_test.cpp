/*
 * Checks that decoding the next JPEG ahead never changes what the user sees: a step must show the
 * file and list entry as they are at that moment. Pictures are single colours of different widths,
 * so a wrong or outdated one is caught by both ShownWidth and the colour at its centre. Three
 * tests go through the program by stepping in the list; one drives imaging::LoadAhead directly
 * with start and take.
 */
#include "ViewerFixture.h"
#include "imaging/Load.h"
#include "imaging/LoadAhead.h"
#include "viewer/Toolbar.h"

#include <cstdlib>

namespace viewer_test {
namespace {

constexpr std::uint32_t Red = 0x0000FF, Green = 0x00FF00, Blue = 0xFF0000; // 0x00BBGGRR

// Within a few levels per channel: JPEG keeps a plain colour only about.
bool near(std::uint32_t a, std::uint32_t b) {
    // Compares red, green and blue separately; a difference of 8 in a channel still passes, 9 does
    // not.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

class DecodeAheadTest : public ViewerTest {
protected:
    // Serves writeJpeg alone, to turn its bitmap into a JPEG.
    imglib::Library lib;

    // A JPEG of one colour, written through a bitmap file and the library.
    std::string writeJpeg(const std::string& name, int w, int h, std::uint32_t colour) {
        const std::string bmp =
            writeBmp(name + ".bmp", w, h, 24, [colour](int, int) { return colour; });
        const imglib::Handle handle = lib.BMPtoDIB(bmp);
        const std::string path = folder() + name;
        EXPECT_EQ(lib.DIBtoJPG(path, handle, 95), 0u);
        lib.DeleteDIB(handle);
        // Only the JPEG stays in the folder; the bitmap, a.jpg.bmp for a.jpg, was just a step on
        // the way.
        std::filesystem::remove(bmp);
        return path;
    }

    // Overwrites the first entries and the count. A shorter list leaves old entries behind the new
    // count. The format is set to 2 because entryFor gives 1, which the fixture uses for bitmaps.
    void listOf(const std::vector<std::string>& names) {
        app.folders.ImageCount = int(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            ImageEntry e = entryFor(names[i]);
            e.format = 2;
            app.folders.ImageList[i] = e;
        }
    }

    // 0 shows the entry at CurrentIndex, 1 the one after it, wrapping round at the end of the
    // list.
    void step(int by) {
        app.viewer.NavigationStep = std::int16_t(by);
        SHOWIMAGE(app);
    }

    // Samples the middle of the picture, away from its edges, at whatever size it is shown.
    std::uint32_t shownColour() {
        const ViewerState& v = app.viewer;
        return windowPixel(v.X0 + v.ShownWidth / 2, v.Y0 + v.ShownHeight / 2);
    }
};

TEST_F(DecodeAheadTest, AStepShowsTheNextFileAsItIsNow) {
    struct Case {
        const char* what;
        bool rewrite;
        int width;
        std::uint32_t colour;
    };
    // The rewritten file differs in width as well as colour, so an outdated decode would show 40
    // and green where 56 and blue are expected.
    for (const Case c :
         {Case{"as decoded ahead", false, 40, Green}, Case{"rewritten since", true, 56, Blue}}) {
        SCOPED_TRACE(c.what);
        // Both files are written anew on each pass, before anything is shown.
        writeJpeg("a.jpg", 48, 32, Red);
        writeJpeg("b.jpg", 40, 32, Green);
        listOf({"a.jpg", "b.jpg"});
        app.viewer.NavigationEnabled = -1;
        app.viewer.CurrentIndex = 0;
        step(0);
        ASSERT_TRUE(near(shownColour(), Red));
        // The rewrite has to fall between showing a.jpg and the step, when b.jpg may already have
        // been decoded.
        if (c.rewrite)
            writeJpeg("b.jpg", 56, 32, Blue);
        step(1);
        EXPECT_EQ(title(), "個別画像ウィンドウ - " + folder() + "b.jpg");
        EXPECT_EQ(app.viewer.ShownWidth, c.width);
        EXPECT_TRUE(near(shownColour(), c.colour)) << std::hex << shownColour();
        // And back: the first picture again, whatever was decoded ahead meanwhile.
        step(1);
        EXPECT_TRUE(near(shownColour(), Red));
    }
}

TEST_F(DecodeAheadTest, AStepAfterTheListChangedShowsTheEntryNowNext) {
    writeJpeg("a.jpg", 48, 32, Red);
    writeJpeg("b.jpg", 40, 32, Green);
    writeJpeg("c.jpg", 24, 32, Blue);
    listOf({"a.jpg", "b.jpg", "c.jpg"});
    app.viewer.NavigationEnabled = -1;
    // CurrentIndex is still 0 in a fresh program, so this shows a.jpg with b.jpg next.
    step(0);
    listOf({"a.jpg", "c.jpg"}); // b.jpg went while a.jpg was looked at
    step(1);
    EXPECT_EQ(app.viewer.CurrentEntry.fileName, "c.jpg");
    // 24 is the width of c.jpg; a leftover decode of b.jpg would give 40.
    EXPECT_EQ(app.viewer.ShownWidth, 24);
    EXPECT_TRUE(near(shownColour(), Blue));
}

TEST_F(DecodeAheadTest, WhatIsNotTakenIsDecodedByTheLoad) {
    const std::string a = writeJpeg("a.jpg", 48, 32, Red);
    // Six bytes hold no picture, so decoding fails although the name ends in .jpg.
    const std::string broken = writeFile("broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 2});
    struct Case {
        const char* what;
        std::string decoded, loaded;
        std::size_t limit;
    };
    // In each case take must give nothing, which leaves the decoding to the normal load. For the
    // first, a.jpg has 48 x 32 = 1536 pixels, 4608 bytes at 24 bits, against a limit of 1000.
    for (const Case& c :
         {Case{"over the limit", a, a, 1000}, Case{"another file", a, broken, 1u << 30},
          Case{"a failed decode", broken, broken, 1u << 30}}) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so no result carries over from the one before.
        imaging::LoadAhead ahead;
        ahead.start(c.decoded, imaging::PixelBuffer(0), c.limit);
        EXPECT_FALSE(ahead.take(c.loaded));
    }
    imaging::LoadAhead ahead;
    ahead.start(writeBmp("c.bmp", 8, 8), imaging::PixelBuffer(0), 1u << 30);
    EXPECT_EQ(ahead.path(), ""); // only JPEG files are decoded ahead
    ahead.start(a, imaging::PixelBuffer(0), 1u << 30);
    const auto taken = ahead.take(a);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->description.bmiHeader.biWidth, 48);
    EXPECT_FALSE(ahead.take(a)); // taken once
}

TEST_F(DecodeAheadTest, APictureShownBeforeItsFolderJoinsTheList) {
    writeJpeg("a.jpg", 48, 32, Red);
    writeJpeg("b.jpg", 40, 32, Green);
    writeJpeg("c.jpg", 24, 32, Blue);
    ASSERT_TRUE(SHOWFILEQUIETLY(app, folder() + "b.jpg"));
    EXPECT_EQ(app.viewer.NavigationEnabled, 0);
    // The folder's page loads its pictures through slot 0 meanwhile.
    listOf({"a.jpg", "b.jpg", "c.jpg"});
    // Loads another picture while b.jpg is on screen, so what was loaded last is no longer what is
    // shown.
    app.imaging.Load.SourceFileName = folder() + "c.jpg";
    imaging::LOADBYNAME(app);
    // 1 is the place of b.jpg in the new list; joining turns stepping on and keeps the picture
    // shown.
    JOINLIST(app, 1);
    EXPECT_EQ(app.viewer.NavigationEnabled, -1);
    EXPECT_EQ(title(), "個別画像ウィンドウ - " + folder() + "b.jpg");
    ZOOMIN(app);
    // Zooming in adds a tenth, 40 to 44. Width and green together show that b.jpg was zoomed, not
    // the c.jpg loaded since.
    EXPECT_EQ(app.viewer.ShownWidth, 44);
    EXPECT_TRUE(near(shownColour(), Green));
    // Steps from index 1 to 2, which shows that the joined position is the one stepping starts
    // from.
    step(1);
    EXPECT_EQ(app.viewer.CurrentEntry.fileName, "c.jpg");
    EXPECT_TRUE(near(shownColour(), Blue));
}

} // namespace
} // namespace viewer_test
