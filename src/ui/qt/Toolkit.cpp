// The toolkit's making, its templates, the desk's state and metrics, and the shell.
#include "ui/Toolkit.h"

#include "ui/qt/LiveDesk.h"
#include "ui/qt/Metrics.h"
#include "ui/qt/ToolkitImpl.h"

#include <QApplication>
#include <QClipboard>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unistd.h>
#include <xcb/xcb.h>

namespace ui {

static_assert(std::is_same_v<DcHandle, platform::Handle>);

namespace {

// Qt ends the process when the X display it is given cannot be reached: asked first, so that the
// user reads one line and the program leaves nothing behind. The connection stays while Qt makes
// its own, so that a server that resets when its last client leaves (Xvfb) does not reset between.
class XDisplayProbe {
public:
    XDisplayProbe() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XDisplayProbe() { xcb_disconnect(connection_); }
    XDisplayProbe(const XDisplayProbe&) = delete;
    XDisplayProbe& operator=(const XDisplayProbe&) = delete;
    bool reached() const { return xcb_connection_has_error(connection_) == 0; }

private:
    xcb_connection_t* connection_;
};

} // namespace

// ---- creation ----

Toolkit::Toolkit(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Toolkit::~Toolkit() = default;

std::unique_ptr<Toolkit> Toolkit::createLive(int& argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (!platform && !display && !std::getenv("WAYLAND_DISPLAY"))
        throw std::runtime_error("no display: DISPLAY and WAYLAND_DISPLAY are not set");
    const bool onX =
        platform ? std::string_view(platform).starts_with("xcb") : !std::getenv("WAYLAND_DISPLAY");
    std::optional<XDisplayProbe> probe;
    if (onX && !probe.emplace().reached())
        throw std::runtime_error(std::string("no display: cannot connect to the X display ") +
                                 (display ? display : ""));
    // The scale follows the screen (Xft.dpi on X11, the output's scale on Wayland), rounded to
    // a whole number unless the user chose otherwise: the pixel-art bitmaps stay crisp and every
    // pointer position maps onto one whole client pixel.
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR_ROUNDING_POLICY"))
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::Round);
    auto app = std::make_unique<QApplication>(argc, argv);
    auto desk = std::make_unique<LiveDesk>();
    LiveDesk& d = *desk;
    std::unique_ptr<Toolkit> tk(new Toolkit(nullptr));
    tk->impl_ = std::make_unique<Impl>(*tk, d, std::move(app), std::move(desk));
    tk->impl_->texts.use(languageOf(std::getenv), true);
    d.attach(*tk->impl_);
    return tk;
}

std::unique_ptr<Toolkit> Toolkit::createForTests(Desk& desk, Language language) {
    if (!QCoreApplication::instance()) {
        // One application object per process, as Qt requires; each test gets a fresh toolkit.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "lumicade-tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's own exit-time clean-up must not run after it.
        static QApplication* app = new QApplication(argc, argv);
        (void)app;
    }
    std::unique_ptr<Toolkit> tk(new Toolkit(nullptr));
    tk->impl_ = std::make_unique<Impl>(*tk, desk, nullptr, nullptr);
    tk->impl_->texts.use(language, false);
    return tk;
}

Desk& Toolkit::desk() {
    return impl_->desk;
}

// ---- templates ----

void Toolkit::registerForm(FormTemplate form) {
    std::string key = upperName(form.name);
    impl_->forms[key] = std::move(form);
}

void Toolkit::registerMenu(MenuTemplate menu) {
    std::string key = upperName(menu.name);
    impl_->popupStates.erase(key);
    impl_->menus[key] = std::move(menu);
}

bool Toolkit::hasForm(std::string_view name) const {
    return impl_->forms.count(upperName(name)) != 0;
}

const FormTemplate& Toolkit::form(std::string_view name) const {
    auto it = impl_->forms.find(upperName(name));
    if (it == impl_->forms.end())
        throw std::out_of_range("unknown form template " + std::string(name));
    return it->second;
}

const MenuTemplate& Toolkit::menu(std::string_view name) const {
    auto it = impl_->menus.find(upperName(name));
    if (it == impl_->menus.end())
        throw std::out_of_range("unknown menu template " + std::string(name));
    return it->second;
}

// ---- the desk ----

Point Toolkit::cursorPos() {
    impl_->pump();
    return impl_->desk.pointer();
}

Handle Toolkit::windowFromPoint(Point screen) {
    impl_->pump();
    return impl_->desk.windowAt(screen, impl_->modelWindowAt(screen));
}

bool Toolkit::mouseDown(MouseButton button) {
    impl_->pump();
    return impl_->desk.buttonDown(button);
}

bool Toolkit::mouseDownIn(Handle window, MouseButton button) {
    if (!mouseDown(button))
        return false;
    Handle under = windowFromPoint(impl_->desk.pointer());
    return under != 0 && (under == window || parentWindow(under) == window);
}

bool Toolkit::keyDown(int vkCode) {
    impl_->pump();
    return impl_->desk.keyDown(vkCode);
}

Handle Toolkit::foregroundWindow() {
    impl_->pump();
    return impl_->desk.foreground(exists(impl_->foregroundModel) ? impl_->foregroundModel : 0);
}

Handle Toolkit::focusNow() {
    impl_->pump();
    return impl_->desk.focus(impl_->modelFocus());
}

// ---- metrics ----

int Toolkit::frameWidth() const {
    return metrics::kFrame;
}
int Toolkit::frameHeight() const {
    return metrics::kFrame;
}
int Toolkit::captionHeight() const {
    return metrics::kCaption;
}
int Toolkit::menuHeight() const {
    return metrics::kMenu;
}
int Toolkit::screenWidth() {
    return impl_->desk.screenSize().w;
}
int Toolkit::screenHeight() {
    return impl_->desk.screenSize().h;
}
Rect Toolkit::workArea() {
    return impl_->desk.workArea();
}

int Toolkit::screenDepth() {
    int depth = impl_->desk.screenDepth();
    impl_->gdi.setScreenBits(depth);
    return depth;
}

// ---- shell ----

void Toolkit::copyToClipboard(Handle h) {
    QImage img = impl_->imageOf(h);
    if (!img.isNull())
        QGuiApplication::clipboard()->setImage(img);
}

void Toolkit::beep() {
    ++impl_->beeps;
    if (impl_->desk.waits())
        QApplication::beep();
}

int Toolkit::beepCount() const {
    return impl_->beeps;
}

// A document delivered with the program may have a companion in the windows' language beside
// it, named by the translation of its name ("ソフトウェア説明書.doc"): that one opens where it
// exists.
bool Toolkit::openDocument(const std::string& path) {
    const std::size_t slash = path.rfind('/') + 1; // npos + 1: no folder
    const std::string companion = str(impl_->texts(std::string_view(path).substr(slash)));
    const std::string beside = path.substr(0, slash) + companion;
    if (companion != path.substr(slash) && ::access(beside.c_str(), R_OK) == 0)
        return impl_->desk.openDocument(beside);
    return impl_->desk.openDocument(path);
}

} // namespace ui
