// The full-screen view of the image window's picture and the slide show in it, driven through
// the keys and the menu as the main loop dispatches them, with a clock of the test's own.
#include "ViewerFixture.h"
#include "core/CommandTable.h"
#include "core/MainLoop.h"
#include "core/Shutdown.h"
#include "viewer/FullScreen.h"
#include "viewer/SlideShow.h"

#include <chrono>

namespace viewer_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;

class FullScreenTest : public ViewerTest {
protected:
    FullScreenTest() {
        t.desk.setScreen({1280, 1024});
        t.tk.setEventProcedure([this](ui::Event& e) { RUNPROCEDURE(app, e); });
    }
    void press(ui::Handle w, int key) {
        t.tk.pressKey(w, key);
        while (t.tk.eventPending())
            DISPATCH(app);
    }
    void choose(const char* item) {
        t.tk.chooseMenuItem(window(), item);
        while (t.tk.eventPending())
            DISPATCH(app);
    }
    ui::Handle screen() const { return app.viewer.Screen.Window; }
    std::uint32_t screenPixel(int x, int y) { return t.tk.pixel(screen(), x, y); }
    // Three pictures of their own colours, the first one shown from the list.
    void showList() {
        const std::uint32_t colours[] = {kRed, 0x00FF00, kBlue};
        app.folders.ImageCount = 3;
        for (int i = 0; i < 3; ++i) {
            const std::string name = "c" + std::to_string(i) + ".bmp";
            writeBmp(name, 40, 20, 24, [&](int, int) { return colours[i]; });
            app.folders.ImageList[std::size_t(i)] = entryFor(name);
        }
        app.viewer.NavigationEnabled = -1;
        app.viewer.CurrentIndex = 0;
        app.viewer.NavigationStep = 0;
        SHOWIMAGE(app);
    }
    std::string shownName() const { return app.viewer.CurrentEntry.fileName; }
};

TEST(ScreenFit, KeepsProportionsAndCentres) {
    struct Case {
        int w, h, sw, sh;
        ui::Rect to;
    };
    for (const Case c : {
             Case{200, 100, 1280, 1024, {0, 192, 1280, 640}},  // wide: bands above and below
             Case{100, 200, 1280, 1024, {384, 0, 512, 1024}},  // tall: bands left and right
             Case{4000, 3000, 1280, 1024, {0, 32, 1280, 960}}, // large: made smaller
             Case{1, 1, 1280, 1024, {128, 0, 1024, 1024}},     // tiny: made larger
             Case{20000, 1, 1280, 1024, {0, 511, 1280, 1}},    // never thinner than a pixel
         }) {
        const ui::Rect r = screenFit(c.w, c.h, c.sw, c.sh);
        EXPECT_EQ((std::array{r.x, r.y, r.w, r.h}), (std::array{c.to.x, c.to.y, c.to.w, c.to.h}))
            << c.w << " x " << c.h;
    }
}

TEST(SlideSeconds, ReadsAWholeNumberWithinItsRange) {
    const std::pair<const char*, int> cases[] = {
        {"1", 1},           {" 5", 5}, {"12 秒", 12}, {"3600", 3600}, {"3601", 0},
        {"99999999999", 0}, {"0", 0},  {"", 0},       {"abc", 0},     {"-2", 0},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(slideSecondsOf(text), seconds) << text;
}

TEST_F(FullScreenTest, F11ShowsThePictureAloneFittedOnBlackAndLeavesTheWindowAsItWas) {
    for (const int back : {ui::vk::Escape, ui::vk::F11}) {
        writeBmp("wide.bmp", 200, 100, 24, [](int, int) { return kRed; });
        open("wide.bmp");
        const ui::Rect before = t.tk.outerRect(window());
        press(window(), ui::vk::F11);
        ASSERT_TRUE(fullScreenShown(app));
        const ui::Rect r = t.tk.outerRect(screen());
        EXPECT_EQ((std::array{r.x, r.y, r.w, r.h}), (std::array{0, 0, 1280, 1024}));
        EXPECT_TRUE(t.tk.isTopMost(screen()));
        EXPECT_EQ(screenPixel(640, 512), kRed);
        EXPECT_EQ(screenPixel(10, 10), 0x000000u); // the band above the picture
        EXPECT_EQ(screenPixel(10, 1014), 0x000000u);
        press(screen(), back);
        EXPECT_FALSE(fullScreenShown(app)) << back;
        EXPECT_TRUE(imageWindowExists(app));
        const ui::Rect after = t.tk.outerRect(window());
        EXPECT_EQ((std::array{after.x, after.y, after.w, after.h}),
                  (std::array{before.x, before.y, before.w, before.h}));
        EXPECT_EQ(app.viewer.ShownWidth, 200);
    }
}

TEST_F(FullScreenTest, KeysStepThroughTheFolderAndTheViewFollows) {
    showList();
    choose("f5m31");
    ASSERT_TRUE(fullScreenShown(app));
    press(screen(), ui::vk::Right);
    EXPECT_EQ(shownName(), "c1.bmp");
    SCREENWATCH(app, ScreenState::Clock::now());
    EXPECT_EQ(screenPixel(640, 512), 0x00FF00u);
    const std::pair<int, const char*> steps[] = {
        {ui::vk::Space, "c2.bmp"}, {ui::vk::Next, "c0.bmp"}, {ui::vk::Left, "c2.bmp"},
        {ui::vk::Prior, "c1.bmp"}, {ui::vk::Home, "c0.bmp"}, {ui::vk::End, "c2.bmp"},
    };
    for (const auto& [key, name] : steps) {
        press(screen(), key);
        EXPECT_EQ(shownName(), name) << key;
    }
    SCREENWATCH(app, ScreenState::Clock::now());
    EXPECT_EQ(screenPixel(640, 512), kBlue);
    // The image window closed beneath it takes the view with it.
    CLOSEIMAGE(app);
    SCREENWATCH(app, ScreenState::Clock::now());
    EXPECT_FALSE(fullScreenShown(app));
    EXPECT_EQ(screen(), 0);
}

// The view would hide the message of a picture that cannot be shown: it is passed over instead.
TEST_F(FullScreenTest, APictureThatCannotBeShownIsPassedOverWithoutAMessage) {
    showList();
    writeFile("c1.bmp", {'B', 'M', 0, 0});
    press(window(), ui::vk::F11);
    const std::pair<int, const char*> steps[] = {
        {ui::vk::Right, "c2.bmp"}, {ui::vk::Left, "c0.bmp"}, {ui::vk::Space, "c2.bmp"},
        {ui::vk::End, "c2.bmp"},   {ui::vk::Home, "c0.bmp"},
    };
    for (const auto& [key, name] : steps) {
        press(screen(), key);
        EXPECT_EQ(shownName(), name) << key;
    }
    writeFile("c2.bmp", {'B', 'M', 0, 0});
    writeFile("c0.bmp", {'B', 'M', 0, 0}); // none left: the picture on screen stays
    press(screen(), ui::vk::Right);
    EXPECT_EQ(shownName(), "c0.bmp");
    EXPECT_EQ(app.viewer.CurrentIndex, 0);
    SCREENWATCH(app, ScreenState::Clock::now());
    EXPECT_EQ(screenPixel(640, 512), kRed);
    for (const ui::DialogRecord& d : t.desk.shown())
        EXPECT_NE(d.kind, ui::DialogKind::MessageBox) << d.text;
}

TEST_F(FullScreenTest, ASlideShowStepsAtItsIntervalPausesOnSpaceAndEndsOnEscape) {
    showList();
    t.desk.queueModal([](ui::Toolkit& k, ui::Handle d) {
        EXPECT_EQ(k.text(k.control(d, "SLIDE_ED1")), "3"); // nothing remembered yet
        k.typeText(k.control(d, "SLIDE_ED1"), "2");
        k.click(k.control(d, "SLIDE_BTN1"));
    });
    choose("f5m32");
    ASSERT_TRUE(fullScreenShown(app));
    const auto t0 = ScreenState::Clock::time_point{} + 1000s;
    SCREENWATCH(app, t0); // the interval starts with the first pass
    SCREENWATCH(app, t0 + 1999ms);
    EXPECT_EQ(shownName(), "c0.bmp");
    SCREENWATCH(app, t0 + 2s);
    EXPECT_EQ(shownName(), "c1.bmp");
    EXPECT_EQ(screenPixel(640, 512), 0x00FF00u);
    SCREENWATCH(app, t0 + 2010ms);
    SCREENWATCH(app, t0 + 4010ms);
    EXPECT_EQ(shownName(), "c2.bmp");

    press(screen(), ui::vk::Space); // paused: time passes, the picture stays
    SCREENWATCH(app, t0 + 10s);
    SCREENWATCH(app, t0 + 20s);
    EXPECT_EQ(shownName(), "c2.bmp");
    press(screen(), ui::vk::Space); // goes on, a whole interval from now
    SCREENWATCH(app, t0 + 21s);
    SCREENWATCH(app, t0 + 22500ms);
    EXPECT_EQ(shownName(), "c2.bmp");
    SCREENWATCH(app, t0 + 23s);
    EXPECT_EQ(shownName(), "c0.bmp"); // the list wraps round

    press(screen(), ui::vk::Escape);
    EXPECT_FALSE(fullScreenShown(app));
    EXPECT_FALSE(app.viewer.Screen.SlideShow);
    SCREENWATCH(app, t0 + 60s);
    EXPECT_EQ(shownName(), "c0.bmp");

    // The interval is kept for the next start; S in the view starts the slide show with it.
    App next{t.tk};
    next.folders.Work = app.folders.Work;
    EXPECT_EQ(slideInterval(next), 2);
    press(window(), ui::vk::F11);
    press(screen(), 'S');
    EXPECT_TRUE(app.viewer.Screen.SlideShow);
    SCREENWATCH(app, t0 + 100s);
    SCREENWATCH(app, t0 + 102s);
    EXPECT_EQ(shownName(), "c1.bmp");
    press(screen(), 'S'); // and stops it
    SCREENWATCH(app, t0 + 200s);
    EXPECT_EQ(shownName(), "c1.bmp");
    EXPECT_TRUE(fullScreenShown(app));
}

TEST_F(FullScreenTest, AnIntervalOutOfRangeOrACancelStartsNothing) {
    showList();
    for (const char* typed : {"0", "abc", "9999", ""}) {
        t.desk.queueModal([typed](ui::Toolkit& k, ui::Handle d) {
            k.typeText(k.control(d, "SLIDE_ED1"), typed);
            k.click(k.control(d, "SLIDE_BTN1"));
        });
        choose("f5m32");
        EXPECT_FALSE(fullScreenShown(app)) << typed;
    }
    EXPECT_EQ(t.tk.beepCount(), 4);
    t.desk.queueModal([](ui::Toolkit& k, ui::Handle d) {
        k.typeText(k.control(d, "SLIDE_ED1"), "5");
        k.click(k.control(d, "SLIDE_BTN2"));
    });
    choose("f5m32");
    EXPECT_FALSE(fullScreenShown(app));
    EXPECT_FALSE(std::filesystem::exists(app.folders.Work.dataFolder + "SLIDE.dat"));
}

} // namespace
} // namespace viewer_test
