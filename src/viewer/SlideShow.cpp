/*
 * Lets the user set a slide interval, keeps it in a small text file and steps the full-screen view
 * through the pictures on time. Text from the dialog and from the file goes through the same
 * parser, slideSecondsOf, where 0 means no usable number. The state is in app.viewer.Screen:
 * SlideShow and Paused decide whether time counts, and Due holds the moment of the next step, its
 * zero value meaning that the count has yet to begin. The timed steps are taken in SCREENWATCH,
 * which needs to be called again and again with the current time.
 */
#include "viewer/SlideShow.h"

#include "core/App.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "ui/Toolkit.h"
#include "viewer/FullScreen.h"
#include "viewer/ImageWindow.h"

#include <cctype>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kForm = "SLIDE_INP";
constexpr const char* kFont = "ＭＳ Ｐゴシック";
constexpr const char* kIntervalFile = "SLIDE.dat";
constexpr int kDefaultSeconds = 3;

ui::FormTemplate intervalForm() {
    using K = ui::ControlKind;
    ui::FormTemplate f;
    f.name = kForm;
    f.caption = "スライドショー";
    f.outer = {88, 116, 330, 170};
    f.style.sizingFrame = false;
    f.style.minBox = false;
    f.style.maxBox = false;
    f.font = {kFont, 14, false};
    f.defaultButton = "SLIDE_BTN1";
    ui::ControlTemplate edit = ui::controlTemplate(K::Edit, "SLIDE_ED1", {120, 24, 63, 21});
    // Four characters hold the limit of 3600, but also 9999, so the range is still checked by
    // slideSecondsOf.
    edit.maxLength = 4;
    edit.style.border = true;
    f.controls = {
        ui::controlTemplate(K::Static, "SLIDE_TXT1", {24, 27, 90, 14}, "表示間隔"),
        edit,
        ui::controlTemplate(K::Static, "SLIDE_TXT2", {190, 27, 30, 14}, "秒"),
        ui::controlTemplate(K::Static, "SLIDE_TXT3", {222, 27, 96, 14},
                            "( 1 ～ " + std::to_string(kMaxSlideSeconds) + " )"),
        ui::controlTemplate(K::Button, "SLIDE_BTN1", {60, 76, 70, 28}, "OK"),
        ui::controlTemplate(K::Button, "SLIDE_BTN2", {170, 76, 77, 28}, "キャンセル"),
    };
    return f;
}

std::string intervalPath(const App& app) {
    return app.folders.Work.dataFolder + kIntervalFile;
}

void keepInterval(App& app, int seconds) {
    app.viewer.Screen.IntervalSeconds = seconds;
    // The newline does no harm on reading back: slideSecondsOf stops at the first character that
    // is not a digit.
    const std::string text = std::to_string(seconds) + "\n";
    try {
        platform::writeFileAtomic(intervalPath(app), {text.begin(), text.end()});
    } catch (const platform::PlatformError&) {
        // Not kept for the next start; this one goes on with it.
    }
}

void startSlides(App& app) {
    ScreenState& s = app.viewer.Screen;
    // Called for its effect: it loads IntervalSeconds, which SCREENWATCH reads directly. A show
    // started by key may come before any dialog has done so.
    slideInterval(app);
    s.SlideShow = true;
    s.Paused = false;
    s.Due = {};
}

// The dialog's answer: the seconds chosen, or 0 when it was cancelled.
int askInterval(App& app) {
    ui::Toolkit& tk = app.tk;
    if (!tk.hasForm(kForm))
        tk.registerForm(intervalForm());
    std::string answer;
    const int shown = slideInterval(app);
    const int result = tk.runModal(
        kForm,
        [&](ui::Event& e) {
            const ui::Handle edit = tk.control(e.window, "SLIDE_ED1");
            if (e.kind == ui::EventKind::Start) {
                tk.setText(edit, std::to_string(shown));
                tk.setFocus(edit);
                tk.selectAll(edit);
            } else if (e.procedure == "SLIDE_BTN1_ON") {
                // Taken before endModal, while the dialog's window is still at hand.
                answer = tk.text(edit);
                tk.endModal(e.window, 0);
            } else if (e.procedure == "SLIDE_BTN2_ON") {
                tk.endModal(e.window, 1);
            }
        },
        app.core.WindowHandle[WinImage]);
    if (result != 0)
        return 0;
    const int seconds = slideSecondsOf(answer);
    // An answer such as "0", "abc" or "5000" closes the dialog with a beep and then counts as a
    // cancel.
    if (seconds == 0)
        tk.beep();
    return seconds;
}

} // namespace

// Skips leading blanks and reads up to the first other character: " 12s" gives 12, "3.5" gives 3,
// "-5" gives 0.
int slideSecondsOf(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && t.front() == ' ')
        t.remove_prefix(1);
    long value = 0;
    std::size_t digits = 0;
    for (; digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits])); ++digits) {
        value = value * 10 + (t[digits] - '0');
        // Tested after each digit, so value stays below 36010 and a long row of digits cannot
        // overflow it.
        if (value > kMaxSlideSeconds)
            return 0;
    }
    return digits == 0 || value < 1 ? 0 : int(value);
}

int slideInterval(App& app) {
    ScreenState& s = app.viewer.Screen;
    if (s.IntervalRead)
        return s.IntervalSeconds;
    // Set before the read, so a missing file is tried once. It also means that a value stored by
    // keepInterval is not replaced by file contents when startSlides calls this again.
    s.IntervalRead = true;
    s.IntervalSeconds = kDefaultSeconds;
    try {
        const std::vector<std::uint8_t> bytes = platform::readFile(intervalPath(app));
        if (const int seconds = slideSecondsOf({bytes.begin(), bytes.end()}); seconds != 0)
            s.IntervalSeconds = seconds;
    } catch (const platform::PlatformError&) {
        // None kept yet: the default.
    }
    return s.IntervalSeconds;
}

void SLIDESHOW(App& app) {
    if (!imageWindowExists(app))
        return;
    const int seconds = askInterval(app);
    if (seconds == 0)
        return;
    keepInterval(app, seconds);
    ENTERFULLSCREEN(app);
    startSlides(app);
}

void SCREENKEY(App& app, int code) {
    ScreenState& s = app.viewer.Screen;
    switch (code) {
    case CmdScreenEnd:
        LEAVEFULLSCREEN(app);
        break;
    case CmdScreenSpace:
        if (!s.SlideShow) {
            SCREENSTEP(app, CmdKeyNext);
            break;
        }
        s.Paused = !s.Paused;
        // Drops the time already counted: after a pause the picture gets a whole interval again.
        s.Due = {};
        break;
    case CmdScreenSlides:
        // Stopping leaves the full-screen view up. Due may keep its old value, since startSlides
        // clears it.
        if (s.SlideShow)
            s.SlideShow = s.Paused = false;
        else
            startSlides(app);
        break;
    default:
        break;
    }
}

void SCREENWATCH(App& app, ScreenState::Clock::time_point now) {
    ScreenState& s = app.viewer.Screen;
    if (s.Window == 0)
        return;
    if (!fullScreenShown(app) || !imageWindowExists(app)) {
        LEAVEFULLSCREEN(app);
        return;
    }
    if (s.SlideShow && !s.Paused) {
        // With 3 seconds, a pass at 10.0 sets Due to 13.0; the first pass from 13.0 on steps and
        // clears Due, and the pass after that starts the next count.
        if (s.Due == ScreenState::Clock::time_point{}) {
            s.Due = now + std::chrono::seconds(s.IntervalSeconds);
        } else if (now >= s.Due) {
            SCREENSTEP(app, CmdKeyNext);
            s.Due = {}; // the interval counts from the picture on screen
        }
    }
    SCREENREDRAW(app);
}
