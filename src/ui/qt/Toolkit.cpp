// The toolkit's public calls, on the model and widgets of Toolkit::Impl.
#include "ui/Toolkit.h"

#include "ui/SurfaceDraw.h"
#include "ui/qt/BitmapFile.h"
#include "ui/qt/Keys.h"
#include "ui/qt/LiveDesk.h"
#include "ui/qt/Metrics.h"
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>
#include <QUrl>
#include <QWheelEvent>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <xcb/xcb.h>

namespace ui {

static_assert(std::is_same_v<DcHandle, platform::Handle>);

namespace {

QLineEdit* lineEdit(const Object& o) {
    return qobject_cast<QLineEdit*>(o.widget.data());
}
QPlainTextEdit* textEdit(const Object& o) {
    return qobject_cast<QPlainTextEdit*>(o.widget.data());
}
QComboBox* combo(const Object& o) {
    return qobject_cast<QComboBox*>(o.widget.data());
}

// The offscreen platform of the tests has no stacking; the model keeps it.
void bringForward(QWidget* w) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    w->raise();
    w->activateWindow();
}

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
    // Qt's own dialog texts (file, colour and folder dialogs) in the system's language.
    auto* translator = new QTranslator(app.get());
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    auto desk = std::make_unique<LiveDesk>();
    LiveDesk& d = *desk;
    std::unique_ptr<Toolkit> tk(new Toolkit(nullptr));
    tk->impl_ = std::make_unique<Impl>(*tk, d, std::move(app), std::move(desk));
    d.attach(*tk->impl_);
    return tk;
}

std::unique_ptr<Toolkit> Toolkit::createForTests(Desk& desk) {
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

// ---- windows and controls ----

Handle Toolkit::createWindow(std::string_view name) {
    return impl_->createWindow(form(name));
}

Handle Toolkit::control(Handle window, std::string_view name) const {
    const Object* w = impl_->find(window);
    if (!w || w->kind != Object::Kind::Window)
        return 0;
    for (Handle c : w->controls)
        if (sameName(impl_->get(c).name, name))
            return c;
    return 0;
}

void Toolkit::destroyWindow(Handle window) {
    impl_->destroyWindow(window);
}

bool Toolkit::exists(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->kind != Object::Kind::Bitmap;
}

bool Toolkit::isControl(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->kind == Object::Kind::Control;
}

Handle Toolkit::parentWindow(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->kind != Object::Kind::Bitmap ? o->window : 0;
}

std::string Toolkit::formName(Handle window) const {
    const Object* o = impl_->find(window);
    return o ? o->form : std::string();
}

std::string Toolkit::name(Handle h) const {
    const Object* o = impl_->find(h);
    return o ? o->name : std::string();
}

std::vector<Handle> Toolkit::windows() const {
    std::vector<Handle> out;
    for (const auto& [h, o] : impl_->objects)
        if (o->kind == Object::Kind::Window)
            out.push_back(h);
    return out;
}

void Toolkit::show(Handle h) {
    Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Control) {
        o.visible = true;
        o.widget->setVisible(o.control != ControlKind::OleClient);
        return;
    }
    o.visible = true;
    impl_->toFront(h);
    if (!o.style.popup)
        impl_->foregroundModel = h;
    impl_->applyGeometry(o);
    if (o.widget->isVisible() && !o.style.popup)
        bringForward(o.widget);
}

void Toolkit::hide(Handle h) {
    Object& o = impl_->get(h);
    o.visible = false;
    if (o.kind == Object::Kind::Control)
        o.widget->setVisible(false);
    else
        impl_->applyGeometry(o);
    if (impl_->foregroundModel == h)
        impl_->foregroundModel = 0;
}

bool Toolkit::isVisible(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->visible;
}

void Toolkit::minimise(Handle window) {
    Object& o = impl_->window(window);
    if (o.minimised)
        return;
    o.minimised = true;
    o.stateRequestMs = QDateTime::currentMSecsSinceEpoch();
    impl_->applyGeometry(o);
    impl_->queueEvent(EventKind::Resize, o.handle, 0, o.form);
}

void Toolkit::restore(Handle window) {
    Object& o = impl_->window(window);
    bool was = o.minimised;
    o.minimised = false;
    if (was)
        o.stateRequestMs = QDateTime::currentMSecsSinceEpoch();
    if (o.widget && o.visible)
        o.widget->showNormal();
    impl_->applyGeometry(o);
    if (was)
        impl_->queueEvent(EventKind::Resize, o.handle, 0, o.form);
}

bool Toolkit::isMinimised(Handle window) const {
    const Object* o = impl_->find(window);
    return o && o->kind == Object::Kind::Window && o->minimised;
}

void Toolkit::raise(Handle window) {
    Object& o = impl_->window(window);
    impl_->toFront(o.handle);
    impl_->foregroundModel = o.handle;
    if (o.widget && o.widget->isVisible())
        bringForward(o.widget);
}

void Toolkit::setTopMost(Handle window, bool on) {
    Object& o = impl_->window(window);
    if (o.topMost == on)
        return;
    o.topMost = on;
    impl_->applyFlags(o);
    impl_->applyGeometry(o);
}

bool Toolkit::isTopMost(Handle window) const {
    const Object* o = impl_->find(window);
    return o && o->topMost;
}

void Toolkit::move(Handle h, int x, int y) {
    Object& o = impl_->get(h);
    o.rect.x = x;
    o.rect.y = y;
    if (o.kind == Object::Kind::Control)
        impl_->applyControlGeometry(o);
    else
        impl_->applyGeometry(o);
}

void Toolkit::setOuterSize(Handle h, int w, int hgt) {
    Object& o = impl_->get(h);
    w = std::max(w, 0);
    hgt = std::max(hgt, 0);
    if (o.kind == Object::Kind::Control) {
        o.rect.w = w;
        o.rect.h = hgt;
        if (o.control == ControlKind::Combo)
            o.listHeight = hgt;
        impl_->applyControlGeometry(o);
        return;
    }
    bool changed = o.rect.w != w || o.rect.h != hgt;
    o.rect.w = w;
    o.rect.h = hgt;
    impl_->applyGeometry(o);
    if (changed)
        impl_->queueEvent(EventKind::Resize, h, 0, o.form);
}

void Toolkit::setClientSize(Handle window, int w, int h) {
    Object& o = impl_->window(window);
    setOuterSize(o.handle, std::max(w, 0) + 2 * impl_->frameX(o),
                 std::max(h, 0) + impl_->decorationTop(o) + impl_->frameY(o));
}

Rect Toolkit::outerRect(Handle h) const {
    const Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Window)
        return o.rect;
    Rect c = impl_->clientOf(impl_->get(o.window));
    QRect g = o.widget->geometry();
    return {c.x + g.x(), c.y + g.y(), g.width(), g.height()};
}

Rect Toolkit::clientRect(Handle h) const {
    const Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Window)
        return impl_->clientOf(o);
    Rect r = outerRect(h);
    int in = o.canvas ? o.canvas->inset() : 0;
    return {r.x + in, r.y + in, std::max(0, r.w - 2 * in), std::max(0, r.h - 2 * in)};
}

Point Toolkit::clientToScreen(Handle h, Point p) const {
    Rect c = clientRect(h);
    return {c.x + p.x, c.y + p.y};
}

Point Toolkit::screenToClient(Handle h, Point p) const {
    Rect c = clientRect(h);
    return {p.x - c.x, p.y - c.y};
}

void Toolkit::setText(Handle h, std::string_view text) {
    Object& o = impl_->get(h);
    QString t = qs(text);
    if (o.kind == Object::Kind::Window) {
        o.widget->setWindowTitle(t);
        return;
    }
    if (auto* e = lineEdit(o)) {
        e->setText(t); // the typing filter does not bind the program
    } else if (auto* e = textEdit(o)) {
        e->setPlainText(t);
    } else if (auto* c = combo(o)) {
        int i = c->findText(t);
        if (i >= 0)
            c->setCurrentIndex(i);
    } else if (auto* b = qobject_cast<QAbstractButton*>(o.widget.data())) {
        b->setText(t);
    } else if (auto* g = qobject_cast<QGroupBox*>(o.widget.data())) {
        g->setTitle(t);
    } else if (auto* l = qobject_cast<QLabel*>(o.widget.data())) {
        l->setText(t);
    }
}

std::string Toolkit::text(Handle h) const {
    const Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Window)
        return str(o.widget->windowTitle());
    if (auto* e = lineEdit(o))
        return str(e->text());
    if (auto* e = textEdit(o))
        return str(e->toPlainText());
    if (auto* c = combo(o))
        return str(c->currentText());
    if (auto* b = qobject_cast<QAbstractButton*>(o.widget.data()))
        return str(b->text());
    if (auto* g = qobject_cast<QGroupBox*>(o.widget.data()))
        return str(g->title());
    if (auto* l = qobject_cast<QLabel*>(o.widget.data()))
        return str(l->text());
    return {};
}

void Toolkit::setFont(Handle h, const FontSpec& font) {
    Object& o = impl_->get(h);
    o.font = font;
    if (o.font.size <= 0)
        o.font.size = 12;
    if (o.widget && o.kind == Object::Kind::Control) {
        o.widget->setFont(qfontFor(o.font));
        if (o.control == ControlKind::Combo)
            impl_->applyControlGeometry(o); // its height follows the font
    }
}

void Toolkit::setFontName(Handle h, std::string_view name) {
    FontSpec f = font(h);
    f.name = std::string(name);
    setFont(h, f);
}

void Toolkit::setFontSize(Handle h, int size) {
    FontSpec f = font(h);
    f.size = size;
    setFont(h, f);
}

void Toolkit::setFontBold(Handle h, bool bold) {
    FontSpec f = font(h);
    f.bold = bold;
    setFont(h, f);
}

FontSpec Toolkit::font(Handle h) const {
    return impl_->get(h).font;
}

int Toolkit::textWidth(Handle h, std::string_view text) const {
    QFontMetrics fm(qfontFor(impl_->get(h).font));
    int w = 0;
    for (const QString& line : qs(text).split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

int Toolkit::textHeight(Handle h, std::string_view text) const {
    return lineHeight(qfontFor(impl_->get(h).font)) * int(qs(text).count(QLatin1Char('\n')) + 1);
}

void Toolkit::setBackColour(Handle h, ColorRef colour) {
    Object& o = impl_->get(h);
    o.back = colour;
    if (o.kind == Object::Kind::Control && !o.canvas) {
        QPalette pal = o.widget->palette();
        bool field = o.control == ControlKind::Edit || o.control == ControlKind::Combo;
        pal.setColor(field ? QPalette::Base : QPalette::Window, qcolour(colour));
        o.widget->setPalette(pal);
        o.widget->setAutoFillBackground(!field);
    }
}

ColorRef Toolkit::backColour(Handle h) const {
    return impl_->get(h).back;
}

void Toolkit::setTextColour(Handle h, ColorRef colour) {
    Object& o = impl_->get(h);
    o.fore = colour;
    if (o.kind == Object::Kind::Control && !o.canvas) {
        QPalette pal = o.widget->palette();
        pal.setColor(QPalette::Text, qcolour(colour));
        pal.setColor(QPalette::WindowText, qcolour(colour));
        pal.setColor(QPalette::ButtonText, qcolour(colour));
        o.widget->setPalette(pal);
    }
}

void Toolkit::clear(Handle h) {
    Object& o = impl_->get(h);
    surface(h).fill(platform::pixelFromColorRef(o.back));
    impl_->present(h);
}

void Toolkit::setFocus(Handle h) {
    Object& o = impl_->get(h);
    impl_->focusModel = h;
    QWidget* w = o.kind == Object::Kind::Window ? static_cast<QWidget*>(o.canvas) : o.widget.data();
    if (w) {
        w->setFocusPolicy(w->focusPolicy() == Qt::NoFocus ? Qt::ClickFocus : w->focusPolicy());
        w->setFocus(Qt::OtherFocusReason);
    }
}

Handle Toolkit::focus() const {
    return impl_->modelFocus();
}

void Toolkit::enable(Handle h, bool on) {
    Object& o = impl_->get(h);
    o.enabled = on;
    if (o.widget)
        o.widget->setEnabled(on);
}

bool Toolkit::isEnabled(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->enabled;
}

void Toolkit::setIcon(Handle window, std::string_view resourceName) {
    Object& o = impl_->window(window);
    const resources::ResourceBitmap* r = resources::findResource(resourceName);
    if (!r || r->surface.width <= 0)
        return;
    QImage img(r->surface.width, r->surface.height, QImage::Format_ARGB32);
    for (int y = 0; y < r->surface.height; ++y)
        for (int x = 0; x < r->surface.width; ++x) {
            bool clear = r->transparentCode >= 0 && !r->codes.empty() &&
                         r->codes[std::size_t(y) * r->surface.width + x] == r->transparentCode;
            img.setPixel(x, y, clear ? 0u : r->surface.at(x, y));
        }
    o.widget->setWindowIcon(QIcon(QPixmap::fromImage(img)));
}

// ---- edit boxes, combo boxes, check boxes ----

void Toolkit::selectText(Handle edit, int start, int length) {
    Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o)) {
        int n = int(e->text().size());
        start = std::clamp(start, 0, n);
        e->setSelection(start, length < 0 ? n - start : std::min(length, n - start));
    } else if (auto* e = textEdit(o)) {
        QTextCursor c = e->textCursor();
        int n = int(e->toPlainText().size());
        start = std::clamp(start, 0, n);
        c.setPosition(start);
        c.setPosition(length < 0 ? n : std::min(n, start + length), QTextCursor::KeepAnchor);
        e->setTextCursor(c);
    }
}

void Toolkit::selectAll(Handle edit) {
    selectText(edit, 0, -1);
}

int Toolkit::selectionStart(Handle edit) const {
    const Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o))
        return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    if (auto* e = textEdit(o))
        return e->textCursor().selectionStart();
    return 0;
}

int Toolkit::selectionLength(Handle edit) const {
    const Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o))
        return int(e->selectedText().size());
    if (auto* e = textEdit(o))
        return e->textCursor().selectionEnd() - e->textCursor().selectionStart();
    return 0;
}

void Toolkit::comboClear(Handle h) {
    if (auto* c = combo(impl_->get(h)))
        c->clear();
}

void Toolkit::comboAdd(Handle h, std::string_view item) {
    if (auto* c = combo(impl_->get(h)))
        c->addItem(qs(item));
}

void Toolkit::comboSelect(Handle h, int index) {
    if (auto* c = combo(impl_->get(h)))
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

int Toolkit::comboSelected(Handle h) const {
    auto* c = combo(impl_->get(h));
    return c ? c->currentIndex() : -1;
}

int Toolkit::comboCount(Handle h) const {
    auto* c = combo(impl_->get(h));
    return c ? c->count() : 0;
}

std::string Toolkit::comboItem(Handle h, int index) const {
    auto* c = combo(impl_->get(h));
    return c && index >= 0 && index < c->count() ? str(c->itemText(index)) : std::string();
}

void Toolkit::setChecked(Handle h, bool on) {
    if (auto* b = qobject_cast<QCheckBox*>(impl_->get(h).widget.data()))
        b->setChecked(on);
}

bool Toolkit::checked(Handle h) const {
    auto* b = qobject_cast<QCheckBox*>(impl_->get(h).widget.data());
    return b && b->isChecked();
}

// ---- menus ----

void Toolkit::attachMenu(Handle window, std::string_view menuTemplate) {
    impl_->buildMenu(impl_->window(window), menu(menuTemplate));
}

bool Toolkit::hasMenu(Handle window) const {
    const Object* o = impl_->find(window);
    return o && o->menu.has_value();
}

void Toolkit::setMenuEnabled(Handle window, std::string_view item, bool on) {
    Object& o = impl_->window(window);
    MenuItem* it = o.menu ? impl_->findItem(o.menu->items, item) : nullptr;
    if (!it)
        return;
    it->enabled = on;
    impl_->syncAction(o, *it);
}

bool Toolkit::menuEnabled(Handle window, std::string_view item) const {
    const Object* o = impl_->find(window);
    const MenuItem* it = o && o->menu ? impl_->findItem(o->menu->items, item) : nullptr;
    return it && it->enabled;
}

void Toolkit::setMenuChecked(Handle window, std::string_view item, bool on) {
    Object& o = impl_->window(window);
    MenuItem* it = o.menu ? impl_->findItem(o.menu->items, item) : nullptr;
    if (!it)
        return;
    it->checked = on;
    impl_->syncAction(o, *it);
}

bool Toolkit::menuChecked(Handle window, std::string_view item) const {
    const Object* o = impl_->find(window);
    const MenuItem* it = o && o->menu ? impl_->findItem(o->menu->items, item) : nullptr;
    return it && it->checked;
}

void Toolkit::setMenuCaption(Handle window, std::string_view item, std::string_view caption) {
    Object& o = impl_->window(window);
    MenuItem* it = o.menu ? impl_->findItem(o.menu->items, item) : nullptr;
    if (!it)
        return;
    it->caption = std::string(caption);
    impl_->syncAction(o, *it);
}

std::string Toolkit::menuCaption(Handle window, std::string_view item) const {
    const Object* o = impl_->find(window);
    const MenuItem* it = o && o->menu ? impl_->findItem(o->menu->items, item) : nullptr;
    return it ? it->caption : std::string();
}

void Toolkit::setPopupEnabled(std::string_view m, std::string_view item, bool on) {
    if (MenuItem* it = impl_->findItem(impl_->popupItems(m), item))
        it->enabled = on;
}

bool Toolkit::popupEnabled(std::string_view m, std::string_view item) const {
    const MenuItem* it = impl_->findItem(impl_->popupItems(m), item);
    return it && it->enabled;
}

void Toolkit::setPopupChecked(std::string_view m, std::string_view item, bool on) {
    if (MenuItem* it = impl_->findItem(impl_->popupItems(m), item))
        it->checked = on;
}

bool Toolkit::popupChecked(std::string_view m, std::string_view item) const {
    const MenuItem* it = impl_->findItem(impl_->popupItems(m), item);
    return it && it->checked;
}

std::string Toolkit::popupMenu(std::string_view menuTemplate, Point screen, Handle owner) {
    DialogRecord r;
    r.kind = DialogKind::PopupMenu;
    r.owner = owner;
    r.menu = std::string(menuTemplate);
    r.at = screen;
    r.items = impl_->popupItems(menuTemplate);
    if (impl_->dialogsRefused)
        return std::string(kMenuDismissed);
    std::string chosen = impl_->desk.popupMenu(r);
    impl_->desk.inputTaken();
    const MenuItem* it = impl_->findItem(r.items, chosen);
    if (!it || !it->enabled || it->separator || !it->children.empty())
        return std::string(kMenuDismissed); // a disabled item cannot be chosen
    return it->name;
}

// ---- dialogs ----

namespace {

// What Escape or the close box answers: the last button.
Answer escapeAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
        break;
    }
    return Answer::Cancel;
}

} // namespace

Answer Toolkit::messageBox(Handle owner, std::string_view text, std::string_view title,
                           Buttons buttons, Icon icon, std::optional<Answer> preferred) {
    DialogRecord r;
    r.kind = DialogKind::MessageBox;
    r.owner = exists(owner) ? owner : 0;
    r.text = std::string(text);
    r.title = std::string(title);
    r.buttons = buttons;
    r.icon = icon;
    r.preferred = preferred;
    if (impl_->dialogsRefused)
        return escapeAnswer(buttons);
    const Answer a = impl_->desk.messageBox(r);
    impl_->desk.inputTaken();
    return a;
}

std::string Toolkit::openFileDialog(Handle owner, std::string_view title,
                                    std::string_view filterList, std::string_view initialName) {
    DialogRecord r;
    r.kind = DialogKind::OpenFile;
    r.owner = exists(owner) ? owner : 0;
    r.title = std::string(title);
    r.filters = parseFilterList(filterList);
    r.initialName = std::string(initialName);
    if (impl_->dialogsRefused)
        return {};
    std::string path = impl_->desk.fileDialog(r);
    impl_->desk.inputTaken();
    return path;
}

std::string Toolkit::saveFileDialog(Handle owner, std::string_view title,
                                    std::string_view filterList, std::string_view initialName) {
    DialogRecord r;
    r.kind = DialogKind::SaveFile;
    r.owner = exists(owner) ? owner : 0;
    r.title = std::string(title);
    r.filters = parseFilterList(filterList);
    r.initialName = std::string(initialName);
    if (impl_->dialogsRefused)
        return {};
    std::string path = impl_->desk.fileDialog(r);
    impl_->desk.inputTaken();
    return path;
}

std::string Toolkit::folderDialog(Handle owner, std::string_view title) {
    DialogRecord r;
    r.kind = DialogKind::Folder;
    r.owner = exists(owner) ? owner : 0;
    r.title = std::string(title);
    if (impl_->dialogsRefused)
        return {};
    std::string path = impl_->desk.folderDialog(r);
    impl_->desk.inputTaken();
    return path;
}

std::optional<ColorRef> Toolkit::colourDialog(Handle owner, ColorRef start) {
    DialogRecord r;
    r.kind = DialogKind::Colour;
    r.owner = exists(owner) ? owner : 0;
    r.startColour = start;
    if (impl_->dialogsRefused)
        return std::nullopt;
    const std::optional<ColorRef> c = impl_->desk.colourDialog(r);
    impl_->desk.inputTaken();
    return c;
}

int Toolkit::runModal(std::string_view formName, std::function<void(Event&)> procedure,
                      Handle owner) {
    if (impl_->dialogsRefused)
        return -1;
    Handle dlg = createWindow(formName);
    Object& o = impl_->get(dlg);
    o.modalRunning = true;
    o.widget->setWindowModality(Qt::ApplicationModal);
    std::string form = o.form;
    auto run = [&](EventKind kind) {
        Event e;
        e.kind = kind;
        e.window = dlg;
        e.form = form;
        e.source = form;
        e.procedure = procedureName(kind, form);
        if (procedure)
            procedure(e);
    };
    run(EventKind::Start);
    if (impl_->find(dlg) && !impl_->get(dlg).modalEnded)
        show(dlg);
    DialogRecord r;
    r.kind = DialogKind::Modal;
    r.owner = exists(owner) ? owner : 0;
    r.menu = form;
    r.title = exists(dlg) ? text(dlg) : std::string();
    r.dialog = dlg;
    impl_->desk.modalShown(*this, r);
    while (impl_->find(dlg) && !impl_->get(dlg).modalEnded) {
        impl_->pump();
        if (impl_->deliverOne(dlg, procedure))
            continue;
        if (!impl_->desk.waits())
            throw std::logic_error("modal dialog " + form +
                                   " is still open and nothing is left "
                                   "to end it");
        impl_->waitIdle(10, dlg); // other windows' events wait for the dialog's end
    }
    int result = impl_->find(dlg) ? impl_->get(dlg).modalResult : -1;
    run(EventKind::End);
    destroyWindow(dlg);
    impl_->desk.inputTaken();
    return result;
}

void Toolkit::endModal(Handle dialog, int result) {
    Object* o = impl_->find(dialog);
    if (!o || !o->modalRunning)
        return;
    o->modalEnded = true;
    o->modalResult = result;
}

void Toolkit::inputTaken() {
    impl_->pump(); // the release that came with the answer is seen first
    impl_->desk.inputTaken();
}

// ---- events ----

void Toolkit::setEventProcedure(std::function<void(Event&)> procedure) {
    impl_->procedure = std::move(procedure);
}

bool Toolkit::eventPending() {
    impl_->pump();
    return !impl_->queue.empty();
}

bool Toolkit::deliverEvent() {
    impl_->pump();
    return impl_->deliverOne(0, impl_->procedure);
}

bool Toolkit::waitForEvent(int ms) {
    return impl_->waitIdle(std::clamp(ms, 0, 1000));
}

void Toolkit::postEvent(Event e) {
    const Object* w = impl_->find(e.window);
    if (e.form.empty() && w)
        e.form = w->form;
    if (e.source.empty())
        e.source = e.control ? name(e.control) : e.form;
    if (e.procedure.empty())
        e.procedure = procedureName(e.kind, e.source);
    impl_->queue.push_back(std::move(e));
}

void Toolkit::processPending() {
    impl_->pump();
}

void Toolkit::discardEvents() {
    impl_->queue.clear();
}

void Toolkit::click(Handle control) {
    if (auto* b = qobject_cast<QAbstractButton*>(impl_->get(control).widget.data()))
        b->click();
}

void Toolkit::chooseMenuItem(Handle window, std::string_view item) {
    Object& o = impl_->window(window);
    if (!o.menu)
        return;
    auto a = o.menu->actions.find(upperName(item));
    if (a != o.menu->actions.end() && a->second->menu() == nullptr)
        a->second->trigger();
}

void Toolkit::pressAccelerator(Handle window, Accelerator key) {
    Object& o = impl_->window(window);
    if (!o.menu)
        return;
    std::function<const MenuItem*(const std::vector<MenuItem>&)> byKey =
        [&](const std::vector<MenuItem>& items) -> const MenuItem* {
        for (const MenuItem& it : items) {
            if (it.children.empty() && it.accel.key != 0 && it.accel == key)
                return &it;
            if (const MenuItem* c = byKey(it.children))
                return c;
        }
        return nullptr;
    };
    if (const MenuItem* it = byKey(o.menu->items))
        impl_->menuTriggered(o.handle, it->name);
}

void Toolkit::chooseComboItem(Handle h, int index) {
    auto* c = combo(impl_->get(h));
    if (!c || index < 0 || index >= c->count() || !c->isEnabled())
        return;
    c->setCurrentIndex(index);
    emit c->activated(index);
}

void Toolkit::requestClose(Handle window) {
    impl_->window(window).widget->close();
}

void Toolkit::reportWindowSize(Handle window, int w, int h) {
    const Object& o = impl_->window(window);
    const int cw = w - 2 * impl_->frameX(o);
    const int ch = h - impl_->decorationTop(o) - impl_->frameY(o);
    impl_->userResized(o.handle, QSize(cw, ch + impl_->menuBarHeight(o)));
}

void Toolkit::dropFiles(Handle window, const std::vector<std::string>& paths) {
    Object& o = impl_->window(window);
    if (o.acceptsFiles && !paths.empty())
        impl_->queueEvent(EventKind::DropFiles, o.handle, 0, o.form, paths);
}

void Toolkit::typeText(Handle edit, std::string_view text) {
    Object& o = impl_->get(edit);
    if (auto* e = lineEdit(o)) {
        if (e->isReadOnly() || !e->isEnabled())
            return;
        e->selectAll();
        e->del();
        QString typed = qs(text);
        for (int i = 0; i < typed.size(); ++i) { // key by key, through the typing filter
            int n = typed[i].isHighSurrogate() && i + 1 < typed.size() ? 2 : 1;
            e->insert(typed.mid(i, n));
            i += n - 1;
        }
    } else if (auto* e = textEdit(o)) {
        if (!e->isReadOnly() && e->isEnabled())
            e->setPlainText(qs(text));
    }
}

void Toolkit::pressKey(Handle window, int vkCode, bool repeated) {
    const Object& o = impl_->window(window);
    QWidget* target = o.widget->focusWidget() ? o.widget->focusWidget() : o.widget.data();
    const int key = vkCode == vk::Return ? int(Qt::Key_Return)
                    : vkCode == vk::Tab  ? int(Qt::Key_Tab)
                                         : qtKeyOfWindowKey(vkCode);
    if (key == 0)
        return;
    const QString text = vkCode == vk::Add         ? QStringLiteral("+")
                         : vkCode == vk::Subtract  ? QStringLiteral("-")
                         : key < 0x80 && key > ' ' ? QString(QChar(key)).toLower()
                                                   : QString();
    const QPointer<QWidget> still = target;
    const Qt::KeyboardModifiers mods = vkCode & vk::WithCtrl ? Qt::ControlModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods, text, repeated);
    QApplication::sendEvent(target, &press);
    if (still) {
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text, repeated);
        QApplication::sendEvent(still, &release);
    }
    impl_->pump();
}

void Toolkit::turnWheel(Handle window, Point client, int notches) {
    Object& o = impl_->window(window);
    if (!o.canvas)
        return;
    const QPoint local(client.x, client.y);
    QWidget* target = o.canvas->childAt(local);
    const QPointF at = target ? QPointF(target->mapFrom(o.canvas, local)) : QPointF(local);
    if (!target)
        target = o.canvas;
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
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

// ---- drawing ----

platform::Gdi& Toolkit::gdi() {
    impl_->gdi.setScreenBits(impl_->desk.screenDepth());
    return impl_->gdi;
}

platform::Surface& Toolkit::surface(Handle h) {
    return impl_->surfaceOf(h);
}

bool Toolkit::hasSurface(Handle h) const {
    const Object* o = impl_->find(h);
    return o && (o->canvas || o->kind == Object::Kind::Bitmap);
}

DcHandle Toolkit::getDC(Handle h) {
    Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Bitmap || !o.canvas)
        throw std::invalid_argument("getDC needs a window or a picture box");
    DcHandle dc = impl_->gdi.surfaceDC(&o.surface);
    if (dc != 0)
        ++o.dcCount;
    return dc;
}

void Toolkit::releaseDC(Handle h, DcHandle dc) {
    impl_->gdi.releaseDC(dc);
    Object* o = impl_->find(h);
    if (!o)
        return;
    o->dcCount = std::max(0, o->dcCount - 1);
    impl_->present(h);
}

void Toolkit::invalidate(Handle h) {
    impl_->present(h);
}

Handle Toolkit::loadResourceBitmap(std::string_view name) {
    const resources::ResourceBitmap* r = resources::findResource(name);
    if (!r)
        return 0;
    platform::Surface s = r->surface;
    impl_->drawLabels(s, *r);
    return impl_->adoptBitmap(std::move(s));
}

Handle Toolkit::loadBitmapFile(const std::string& path) {
    std::optional<platform::Surface> s = readBitmapFile(path);
    return s ? impl_->adoptBitmap(std::move(*s)) : 0;
}

Handle Toolkit::newBitmap(int w, int h, ColorRef fill) {
    if (w <= 0 || h <= 0 || std::int64_t(w) * h > (std::int64_t(1) << 26))
        return 0;
    return impl_->adoptBitmap(platform::Surface(w, h, platform::pixelFromColorRef(fill)));
}

Handle Toolkit::copyBitmap(Handle source) {
    return impl_->adoptBitmap(surface(source));
}

void Toolkit::deleteBitmap(Handle bitmap) {
    Object* o = impl_->find(bitmap);
    if (!o || o->kind != Object::Kind::Bitmap)
        return;
    impl_->gdi.deleteObject(o->gdiBitmap);
    impl_->objects.erase(bitmap);
}

bool Toolkit::isBitmap(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->kind == Object::Kind::Bitmap;
}

DcHandle Toolkit::gdiBitmap(Handle bitmap) const {
    const Object* o = impl_->find(bitmap);
    return o && o->kind == Object::Kind::Bitmap ? o->gdiBitmap : 0;
}

void Toolkit::saveBitmapFile(Handle h, const std::string& path, platform::Durability durability) {
    writeBitmapFile24(surface(h), path, durability);
}

void Toolkit::drawBitmap(Handle target, Handle bitmap, int x, int y, DrawMode mode) {
    const platform::Surface& src = surface(bitmap);
    draw::blit(surface(target), x, y, src.width, src.height, src, 0, 0, mode);
    impl_->present(target);
}

void Toolkit::stretchBitmap(Handle target, Handle bitmap, Rect to, DrawMode mode) {
    draw::stretch(surface(target), to, surface(bitmap), mode);
    impl_->present(target);
}

void Toolkit::blit(Handle target, int dx, int dy, int w, int h, Handle source, int sx, int sy,
                   DrawMode mode) {
    draw::blit(surface(target), dx, dy, w, h, surface(source), sx, sy, mode);
    impl_->present(target);
}

void Toolkit::drawText(Handle target, int x, int y, std::string_view text, ColorRef colour) {
    impl_->drawTextInto(target, x, y, text, colour, DrawMode::Copy);
    impl_->present(target);
}

void Toolkit::drawTextXor(Handle target, int x, int y, std::string_view text, ColorRef colour) {
    impl_->drawTextInto(target, x, y, text, colour, DrawMode::Xor);
    impl_->present(target);
}

void Toolkit::drawLine(Handle target, Point from, Point to, ColorRef colour, DrawMode mode) {
    draw::line(surface(target), from, to, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::drawPolyline(Handle target, const std::vector<Point>& points, ColorRef colour,
                           DrawMode mode) {
    draw::polyline(surface(target), points, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::drawRect(Handle target, Point a, Point b, ColorRef colour, DrawMode mode) {
    draw::rectOutline(surface(target), a, b, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::fillRect(Handle target, Point a, Point b, ColorRef colour, DrawMode mode) {
    draw::fillRect(surface(target), a, b, platform::pixelFromColorRef(colour), mode);
    impl_->present(target);
}

void Toolkit::setPixel(Handle target, int x, int y, ColorRef colour) {
    surface(target).set(x, y, platform::pixelFromColorRef(colour));
    impl_->present(target);
}

ColorRef Toolkit::pixel(Handle target, int x, int y) {
    const platform::Surface& s = surface(target);
    return s.contains(x, y) ? platform::colorRefFromPixel(s.at(x, y)) : 0;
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

bool Toolkit::openDocument(const std::string& path) {
    return impl_->desk.openDocument(path);
}

} // namespace ui
