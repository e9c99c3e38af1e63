// Windows and controls: created from templates, kept in the model, mirrored into Qt widgets.
#include "ui/qt/Metrics.h"
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QValidator>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace ui {

namespace {

// Each widget made for an object carries its handle in this property; handleOf reads it to get
// from a widget back to the model.
constexpr const char* kHandleProperty = "lumicadeHandle";

// Filters what is typed into an edit box: at most `limit` characters, digits only. Text the
// program sets is not limited, and typing into such a text is refused only where it would make
// things worse (more characters, more non-digits).
class TypingFilter : public QValidator {
public:
    // The filter is a child of the box and dies with it. last_ starts as the text already in the
    // box, so a caption set earlier counts as the old text.
    TypingFilter(QLineEdit* edit, int limit, bool digitsOnly)
        : QValidator(edit), last_(edit->text()), limit_(limit), digits_(digitsOnly) {
        // textChanged also fires for texts the program sets, so last_ follows those too. A refused
        // change emits nothing and leaves last_ as it was.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& t) { last_ = t; });
    }

    // With a limit of 5 and a program text of 8 characters, deleting one gives 7, which is over
    // the limit but shorter than before and passes; typing one gives 9 and is refused.
    State validate(QString& input, int&) const override {
        const QString& old = last_;
        if (limit_ > 0 && input.size() > limit_ && input.size() > old.size())
            return Invalid;
        // Counts are compared, not mere presence: "12a" may become "12a3" (one non-digit before
        // and after) but not "12ab" (two).
        if (digits_ && nonDigits(input) > nonDigits(old))
            return Invalid;
        return Acceptable;
    }

private:
    // Only ASCII 0 to 9 count as digits; the digits of other scripts are non-digits here.
    static qsizetype nonDigits(const QString& s) {
        return std::count_if(s.begin(), s.end(),
                             [](QChar c) { return c < QLatin1Char('0') || c > QLatin1Char('9'); });
    }
    QString last_; // the text before the change being validated
    int limit_;
    bool digits_;
};

// In a one-line box Ctrl+ keys and Del keep their menu meaning (the window's accelerators win
// over the focused box), except in boxes made for typing names.
class AcceleratorsWin : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt offers a key to the focused widget as ShortcutOverride before it tries the shortcuts.
        // Swallowing only this event keeps the box from claiming the key; if no shortcut takes it,
        // the ordinary key press still reaches the box.
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* k = static_cast<QKeyEvent*>(event);
            if ((k->modifiers() & Qt::ControlModifier) || k->key() == Qt::Key_Delete)
                return true; // not accepted: the shortcut fires
        }
        return QObject::eventFilter(watched, event);
    }
};

void setColours(QWidget* w, ControlKind kind, ColorRef fore, ColorRef back) {
    QPalette pal = w->palette();
    // Edit boxes and combos paint with the Base and Text roles, the other kinds with Window and
    // WindowText, so the same two colours go to different roles.
    bool field = kind == ControlKind::Edit || kind == ControlKind::Combo;
    pal.setColor(field ? QPalette::Base : QPalette::Window, qcolour(back));
    pal.setColor(field ? QPalette::Text : QPalette::WindowText, qcolour(fore));
    pal.setColor(QPalette::ButtonText, qcolour(fore));
    w->setPalette(pal);
    w->setAutoFillBackground(!field);
}

} // namespace

Toolkit::Impl::Impl(Toolkit& owner, Desk& d, std::unique_ptr<QApplication> a,
                    std::unique_ptr<Desk> owned)
    : tk(owner), app(std::move(a)), ownedDesk(std::move(owned)), desk(d) {}

Toolkit::Impl::~Impl() {
    // The handles are collected first because destroyWindow erases from objects, which would break
    // a loop running over that map.
    std::vector<Handle> all;
    for (auto& [h, o] : objects)
        if (o->kind == Object::Kind::Window)
            all.push_back(h);
    for (Handle h : all)
        destroyWindow(h);
}

// Returns null for an unknown handle. The pointer holds until the object is erased, since the map
// owns objects through unique_ptr and its own changes do not move them.
Object* Toolkit::Impl::find(Handle h) {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : it->second.get();
}

const Object* Toolkit::Impl::find(Handle h) const {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : it->second.get();
}

Object& Toolkit::Impl::get(Handle h) {
    Object* o = find(h);
    if (!o)
        throw std::invalid_argument("no toolkit object with handle " + std::to_string(h));
    return *o;
}

const Object& Toolkit::Impl::get(Handle h) const {
    const Object* o = find(h);
    if (!o)
        throw std::invalid_argument("no toolkit object with handle " + std::to_string(h));
    return *o;
}

// Takes a window's or a control's handle and gives the window: a control is followed through its
// window field. Bitmaps belong to no window and throw.
Object& Toolkit::Impl::window(Handle h) {
    Object& o = get(h);
    if (o.kind == Object::Kind::Bitmap)
        throw std::invalid_argument("a bitmap object is not a window");
    return o.kind == Object::Kind::Window ? o : get(o.window);
}

// Climbs the parents until a widget carries a handle that is still in the model, so an inner part
// such as a text box's viewport resolves to its control. Gives 0 when no ancestor qualifies.
Handle Toolkit::Impl::handleOf(const QWidget* w) const {
    for (; w; w = w->parentWidget()) {
        QVariant v = w->property(kHandleProperty);
        if (v.isValid() && find(v.toInt()))
            return v.toInt();
    }
    return 0;
}

// Only the unique_ptr moves into the map, not the object, so references taken before the call stay
// valid; createWindow and createControl rely on that.
Handle Toolkit::Impl::add(std::unique_ptr<Object> o) {
    Handle h = nextHandle++;
    o->handle = h;
    objects[h] = std::move(o);
    return h;
}

// ---- geometry ----

int Toolkit::Impl::menuBarHeight(const Object& win) const {
    return win.menu ? metrics::kMenu : 0;
}
int Toolkit::Impl::frameX(const Object& win) const {
    return win.style.popup ? 0 : metrics::kFrame;
}
int Toolkit::Impl::frameY(const Object& win) const {
    return win.style.popup ? 0 : metrics::kFrame;
}
int Toolkit::Impl::captionY(const Object& win) const {
    return (win.style.popup || !win.style.caption) ? 0 : metrics::kCaption;
}
// Distance from the top of the outer rectangle to the client area. The menu bar counts as
// decoration in the model, although in Qt it lies inside the widget.
int Toolkit::Impl::decorationTop(const Object& win) const {
    return frameY(win) + captionY(win) + menuBarHeight(win);
}

// If the frame were 4, the caption 19 and the menu 20, an outer rectangle of 200 x 150 at (10, 10)
// would give a client area of 192 x 103 at (14, 53). Sizes too small for the decoration become 0,
// never negative.
Rect Toolkit::Impl::clientOf(const Object& win) const {
    int fx = frameX(win), top = decorationTop(win);
    return {win.rect.x + fx, win.rect.y + top, std::max(0, win.rect.w - 2 * fx),
            std::max(0, win.rect.h - top - frameY(win))};
}

// Pushes the model's rectangle out to the surface, the widget, its menu bar and its canvas, and
// shows or hides the window to match. Call it after any change to rect, menu or visibility.
void Toolkit::Impl::applyGeometry(Object& win) {
    Rect c = clientOf(win);
    int mh = menuBarHeight(win);
    // The surface is touched only when its size changes, so merely moving a window leaves its
    // picture alone.
    if (c.w != win.surface.width || c.h != win.surface.height)
        win.surface.resize(c.w, c.h, platform::pixelFromColorRef(win.back));
    QWidget* w = win.widget;
    if (!w)
        return;
    bool empty = c.w <= 0 || c.h <= 0;
    // The widget holds menu bar and client but not the frame, so it starts mh above the client. Qt
    // needs at least 1 x 1; an empty client area gets that size and is hidden below.
    QRect g(c.x, c.y - mh, std::max(c.w, 1), std::max(c.h, 1) + mh);
    // Remembered with its time so that ourRequest can tell the window system's echo of this
    // geometry from a change by the user.
    win.requestedGeometry.push_back({g, QDateTime::currentMSecsSinceEpoch()});
    if (win.requestedGeometry.size() > 8)
        win.requestedGeometry.pop_front();
    win.reassertions = 0;
    // Must come before setGeometry, which clamps to the minimum and maximum size: an earlier fixed
    // size would otherwise win over the new one.
    if (!win.style.sizingFrame)
        w->setFixedSize(g.size());
    w->setGeometry(g);
    if (win.menu && win.menu->bar)
        win.menu->bar->setGeometry(0, 0, g.width(), mh);
    win.canvas->setGeometry(0, mh, std::max(c.w, 1), std::max(c.h, 1));
    bool shown = win.visible && !empty;
    if (shown && win.minimised)
        w->showMinimized();
    else if (shown && !w->isVisible())
        w->show();
    else if (!shown && w->isVisible())
        w->hide();
    win.canvas->update();
}

void Toolkit::Impl::applyControlGeometry(Object& c) {
    QWidget* w = c.widget;
    if (!w)
        return;
    Rect r = c.rect;
    // A combo's template height covers the closed box and its list. The closed height comes from
    // Qt and the rest becomes visible rows: 120 high with a closed box of 24 and rows of 16 gives
    // (120 - 24) / 16 = 6. The font must be set before this.
    if (c.control == ControlKind::Combo) {
        auto* combo = static_cast<QComboBox*>(w);
        r.h = combo->sizeHint().height();
        int item = std::max(1, QFontMetrics(combo->font()).height());
        combo->setMaxVisibleItems(std::max(1, (c.listHeight - r.h) / item));
    }
    w->setGeometry(r.x, r.y, std::max(r.w, 0), std::max(r.h, 0));
    // The surface covers only the inside of the border: a picture 100 wide with an inset of 2 has
    // a surface 96 wide.
    if (c.canvas) {
        int in = c.canvas->inset();
        int sw = std::max(0, r.w - 2 * in), sh = std::max(0, r.h - 2 * in);
        if (sw != c.surface.width || sh != c.surface.height)
            c.surface.resize(sw, sh, platform::pixelFromColorRef(c.back));
        c.canvas->update();
    }
}

void Toolkit::Impl::applyFlags(Object& win) {
    const FormStyle& s = win.style;
    Qt::WindowFlags f = s.popup ? (Qt::Tool | Qt::FramelessWindowHint) : Qt::Window;
    if (!s.popup) {
        // Switches off Qt's default title bar hints, so that only the parts the style names
        // appear.
        f |= Qt::CustomizeWindowHint;
        if (s.caption)
            f |= Qt::WindowTitleHint;
        if (s.sysMenu)
            f |= Qt::WindowSystemMenuHint;
        if (s.minBox)
            f |= Qt::WindowMinimizeButtonHint;
        // A maximise button needs a sizing frame too, because applyGeometry pins the size of
        // windows without one.
        if (s.maxBox && s.sizingFrame)
            f |= Qt::WindowMaximizeButtonHint;
        if (s.closeBox)
            f |= Qt::WindowCloseButtonHint;
        if (s.toolWindow)
            f |= Qt::Tool;
    }
    if (win.topMost)
        f |= Qt::WindowStaysOnTopHint;
    // setWindowFlags hides the widget, so a window that was on screen has to be shown again.
    bool wasVisible = win.widget->isVisible();
    win.widget->setWindowFlags(f);
    if (wasVisible)
        win.widget->show();
}

// Tab follows the template's order (the widgets were made in reverse, for their stacking).
void Toolkit::Impl::setTabOrder(const Object& win) {
    // Links each focusable control to the one before it. Handles without a widget and controls
    // that take no focus are skipped without breaking the chain.
    QWidget* previous = nullptr;
    for (Handle c : win.controls) {
        const Object* o = find(c);
        if (!o || !o->widget || o->widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, o->widget);
        previous = o->widget;
    }
}

// Enter presses the push button that has the focus, else the window's default button.
bool Toolkit::Impl::enterPressed(Handle h) {
    // Returns false when no button was pressed, so the caller can tell that Enter had no effect
    // here. click() emits clicked, so the press ends up as the same queued Click event as one by
    // mouse.
    const Object* win = find(h);
    if (!win || !win->widget)
        return false;
    auto* focused = qobject_cast<QPushButton*>(win->widget->focusWidget());
    if (!focused) {
        const Object* d = find(win->defaultButton);
        focused = d ? qobject_cast<QPushButton*>(d->widget.data()) : nullptr;
    }
    if (!focused || !focused->isEnabled() || !focused->isVisible())
        return false;
    focused->click();
    return true;
}

// ---- creation ----

Handle Toolkit::Impl::createWindow(const FormTemplate& t) {
    // Builds the model object first, then widget, canvas, controls and menu, and applies the
    // geometry last. The steps depend on each other: controls need the window's handle, font and
    // canvas, and the default button is looked up among finished controls.
    auto o = std::make_unique<Object>();
    o->kind = Object::Kind::Window;
    o->name = t.name;
    o->form = t.name;
    o->style = t.style;
    o->topMost = t.style.topMost;
    o->acceptsFiles = t.acceptsFiles;
    o->raisesKeys = t.raisesKeys;
    o->raisesWheel = t.raisesWheel;
    o->font = t.font;
    o->back = t.backColour.value_or(0xF0F0F0);
    o->rect = t.outer;
    Object& win = *o;
    Handle h = add(std::move(o));
    // A window is its own window, so code that reads the field needs no special case for it.
    win.window = h;

    auto* w = new WindowWidget(*this, h);
    w->setProperty(kHandleProperty, h);
    w->setAcceptDrops(t.acceptsFiles);
    // A popup appears without taking activation from the window the user is working in.
    if (t.style.popup)
        w->setAttribute(Qt::WA_ShowWithoutActivating);
    win.widget = w;
    win.canvas = new Canvas(win, w, 0);
    win.canvas->setProperty(kHandleProperty, h);
    // First in the focus chain: the window's keys work as it opens and after a click on it.
    if (t.raisesKeys)
        win.canvas->setFocusPolicy(Qt::StrongFocus);
    else if (!t.style.popup)
        addStandardKeys(win);
    applyFlags(win);
    w->setWindowTitle(shownOn(win, texts, t.caption));
    w->setFont(qfontFor(t.font));
    // Starts empty, so that applyGeometry sees a different size and allocates the real surface.
    win.surface = platform::Surface(0, 0);
    // Qt stacks later children above earlier ones; the template's first control lies on top.
    for (auto it = t.controls.rbegin(); it != t.controls.rend(); ++it)
        createControl(win, *it);
    // createControl appended the handles in reverse. Turning them round restores the template's
    // order, on which setTabOrder and the front-to-back search in modelWindowAt depend.
    std::reverse(win.controls.begin(), win.controls.end());
    setTabOrder(win);
    if (!t.defaultButton.empty())
        win.defaultButton = tk.control(h, t.defaultButton);
    if (!t.menu.empty()) {
        // Menu templates are filed under upper-case names, so the template may spell the name in
        // any case.
        auto m = menus.find(upperName(t.menu));
        if (m == menus.end())
            throw std::out_of_range("unknown menu template " + t.menu);
        buildMenu(win, m->second);
    }
    if (!t.icon.empty())
        tk.setIcon(h, t.icon);
    // Comes after the menu is built, because the menu bar's height enters into the client area.
    applyGeometry(win);
    // The back of zOrder is the front of the screen, so a new window starts on top.
    zOrder.push_back(h);
    return h;
}

void Toolkit::Impl::createControl(Object& win, const ControlTemplate& t) {
    auto o = std::make_unique<Object>();
    o->kind = Object::Kind::Control;
    o->name = t.name;
    o->form = win.form;
    o->window = win.handle;
    o->control = t.kind;
    o->rect = t.rect;
    // Kept apart from rect because a combo's rect says nothing of how much of the height its list
    // may use once the closed box takes its own.
    o->listHeight = t.rect.h;
    o->font = t.font.value_or(win.font);
    // Size and name fall back separately: a template font with only a name takes its size from the
    // window, and the other way round.
    if (o->font.size <= 0)
        o->font.size = win.font.size;
    if (o->font.name.empty())
        o->font.name = win.font.name;
    bool field = t.kind == ControlKind::Edit || t.kind == ControlKind::Combo;
    // Fields are white by default; other kinds take the window's colour and so blend into it.
    o->back = t.backColour.value_or(field ? 0xFFFFFF : win.back);
    o->fore = t.textColour.value_or(0x000000);
    o->visible = !t.style.hidden;
    o->enabled = !t.style.disabled;
    Object& c = *o;
    Handle h = add(std::move(o));
    win.controls.push_back(h);

    QWidget* parent = win.canvas;
    QWidget* w = nullptr;
    switch (t.kind) {
    case ControlKind::Edit:
        if (t.style.multiLine) {
            auto* e = new QPlainTextEdit(parent);
            // Only read-only text goes through shownOn. Text the user can edit is put in exactly
            // as the template has it.
            e->setPlainText(t.style.readOnly ? shownOn(c, texts, t.caption) : qs(t.caption));
            e->setReadOnly(t.style.readOnly);
            e->setVerticalScrollBarPolicy(t.style.vscroll ? Qt::ScrollBarAlwaysOn
                                                          : Qt::ScrollBarAsNeeded);
            // Tab moves on to the next control instead of being typed into the text.
            e->setTabChangesFocus(true);
            int limit = t.maxLength;
            if (limit > 0)
                QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, limit] {
                    QString text = e->toPlainText();
                    if (text.size() > limit) {
                        QTextCursor cur = e->textCursor();
                        e->setPlainText(text.left(limit));
                        cur.setPosition(limit);
                        e->setTextCursor(cur);
                    }
                });
            w = e;
        } else {
            auto* e = new QLineEdit(parent);
            e->setText(t.style.readOnly ? shownOn(c, texts, t.caption) : qs(t.caption));
            e->setReadOnly(t.style.readOnly);
            // Installed after setText, so the filter takes the caption as its old text.
            if (t.maxLength > 0 || t.style.digitsOnly)
                e->setValidator(new TypingFilter(e, t.maxLength, t.style.digitsOnly));
            if (!t.style.textKeys)
                e->installEventFilter(new AcceleratorsWin(e));
            e->setFrame(true);
            w = e;
        }
        break;
    case ControlKind::Combo: {
        auto* cb = new QComboBox(parent);
        cb->setEditable(false);
        // activated fires for a choice by the user, not when the program sets the index, so the
        // program's own selections raise no Change event. The handler keeps the handle and looks
        // the object up anew, as the handlers below do.
        QObject::connect(cb, &QComboBox::activated, cb, [this, h](int) {
            const Object* me = find(h);
            if (me)
                queueEvent(EventKind::Change, me->window, h, me->name);
        });
        w = cb;
        break;
    }
    case ControlKind::Picture: {
        auto* cv = new Canvas(c, parent, t.style.border ? 2 : 0);
        c.canvas = cv;
        w = cv;
        break;
    }
    case ControlKind::Button: {
        auto* b = new QPushButton(shownOn(c, texts, t.caption), parent);
        // Which button Enter presses is decided by enterPressed, not by Qt's automatic default.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, b, [this, h] {
            const Object* me = find(h);
            if (me)
                queueEvent(EventKind::Click, me->window, h, me->name);
        });
        w = b;
        break;
    }
    case ControlKind::Check: {
        auto* b = new QCheckBox(shownOn(c, texts, t.caption), parent);
        b->setChecked(t.checked);
        // clicked, unlike toggled, stays silent when the program calls setChecked, so only the
        // user's clicks are queued.
        QObject::connect(b, &QCheckBox::clicked, b, [this, h] {
            const Object* me = find(h);
            if (me)
                queueEvent(EventKind::Click, me->window, h, me->name);
        });
        w = b;
        break;
    }
    case ControlKind::Group:
        w = new QGroupBox(shownOn(c, texts, t.caption), parent);
        break;
    case ControlKind::Static: {
        auto* l = new QLabel(shownOn(c, texts, t.caption), parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (t.style.border)
            l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        w = l;
        break;
    }
    // Starts hidden whatever the template's style says.
    case ControlKind::OleClient:
        w = new QWidget(parent);
        c.visible = false;
        break;
    }
    w->setProperty(kHandleProperty, h);
    // Without tracking, Qt reports mouse moves only while a button is held down.
    w->setMouseTracking(true);
    // Labels, frames and object holders let the pointer through, as in modelWindowAt.
    if (t.kind == ControlKind::Static || t.kind == ControlKind::Group ||
        t.kind == ControlKind::OleClient)
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    w->setFont(qfontFor(c.font));
    if (t.kind != ControlKind::Picture)
        setColours(w, t.kind, c.fore, c.back);
    w->setEnabled(c.enabled);
    c.widget = w;
    c.surface = platform::Surface(0, 0);
    // Needs widget, font and the empty surface in place: the combo's height comes from its font,
    // and a picture's surface gets its first real size here.
    applyControlGeometry(c);
    w->setVisible(c.visible);
}

// Removes the window and its controls from the model before deleting the widgets, so a handler
// that runs during the deletion looks up its handle and finds nothing. Handles of controls or
// bitmaps are ignored.
void Toolkit::Impl::destroyWindow(Handle h) {
    Object* o = find(h);
    if (!o || o->kind != Object::Kind::Window)
        return;
    std::vector<Handle> gone = o->controls;
    gone.push_back(h);
    for (Handle g : gone) {
        Object* x = find(g);
        if (!x)
            continue;
        // The surface lives inside the object, so gdi has to let go of its address before the
        // object is erased.
        gdi.forgetSurface(&x->surface);
        if (focusModel == g)
            focusModel = 0;
    }
    // Fetched now because o dangles once the objects are erased.
    QWidget* w = o->widget;
    for (Handle g : gone)
        objects.erase(g);
    delete w; // its children go with it
    zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), h), zOrder.end());
    // The next window in front takes over as the foreground window, or 0 when none is left.
    if (foregroundModel == h)
        foregroundModel = zOrder.empty() ? 0 : zOrder.back();
}

// Moves the handle to the back of the list: {1, 2, 3} becomes {2, 3, 1} for handle 1.
void Toolkit::Impl::toFront(Handle h) {
    zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), h), zOrder.end());
    zOrder.push_back(h);
}

// The topmost visible object at p by the model: windows front to back (top-most ones first),
// then their controls (earlier above later). Labels, frames and object holders let the
// pointer through to what lies below, as their system counterparts do.
Handle Toolkit::Impl::modelWindowAt(Point p) const {
    std::vector<Handle> order(zOrder.rbegin(), zOrder.rend());
    // The partition is stable, so each group keeps its order: zOrder {1, 2, 3} with 1 top-most is
    // searched as 1, 3, 2.
    std::stable_partition(order.begin(), order.end(),
                          [this](Handle h) { return find(h) && find(h)->topMost; });
    for (Handle h : order) {
        const Object* win = find(h);
        if (!win || !win->visible || win->minimised || !win->rect.contains(p))
            continue;
        // A window with an empty client area is hidden by applyGeometry, so it cannot be hit even
        // though its rectangle may contain p.
        Rect c = clientOf(*win);
        if (c.w <= 0 || c.h <= 0)
            continue;
        Point local{p.x - c.x, p.y - c.y};
        for (Handle ch : win->controls) {
            const Object* ctl = find(ch);
            // A disabled control is passed over, so the point falls to a control below it or to
            // the window itself.
            if (!ctl || !ctl->visible || !ctl->enabled)
                continue;
            if (ctl->control == ControlKind::Static || ctl->control == ControlKind::Group ||
                ctl->control == ControlKind::OleClient)
                continue;
            // The widget's geometry is used, not the model's rect, because a combo's real height
            // comes from Qt. It is relative to the client area, hence local; the test against c
            // cuts off controls that stick out of the window.
            QRect g = ctl->widget ? ctl->widget->geometry() : QRect();
            if (Rect{g.x(), g.y(), g.width(), g.height()}.contains(local) && c.contains(p))
                return ch;
        }
        // The point is on the frame, the caption, the menu bar or bare client area.
        return h;
    }
    return 0;
}

Handle Toolkit::Impl::modelFocus() const {
    return find(focusModel) ? focusModel : 0;
}

// ---- the user's changes on a live display ----

namespace {

constexpr std::int64_t kRequestLifeMs = 2000;
constexpr int kMaxReassertions = 3;
constexpr int kReassertDelayMs = 200;

// True when Qt reports a geometry the program asked for lately. Any recent request counts, not
// only the newest: a window manager may report an earlier size once more after a later request.
bool ourRequest(Object& win, const std::function<bool(const QRect&)>& matches) {
    auto& req = win.requestedGeometry;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // The newest request stays in the list even when it is old, but the age test below keeps it
    // from matching.
    while (req.size() > 1 && now - req.front().atMs > kRequestLifeMs)
        req.pop_front();
    return std::any_of(req.begin(), req.end(), [&](const Object::Request& r) {
        return now - r.atMs <= kRequestLifeMs && matches(r.geometry);
    });
}

} // namespace

// A size report the model did not take: if the widget still differs from the model a moment
// later, the model's geometry is asked for again (a few times at most).
void Toolkit::Impl::reassertLater(Handle h) {
    Object* win = find(h);
    if (!win || !win->widget || win->reassertions >= kMaxReassertions)
        return;
    // The widget is the timer's context, so the call is dropped if the widget is deleted first.
    // The handle is looked up again because the model may have changed during the delay.
    QTimer::singleShot(kReassertDelayMs, win->widget, [this, h] {
        Object* w = find(h);
        if (!w || !w->widget || w->minimised || !w->visible)
            return;
        const Rect c = clientOf(*w);
        const QSize wanted(std::max(c.w, 1), std::max(c.h, 1) + menuBarHeight(*w));
        if (w->widget->size() == wanted)
            return;
        // applyGeometry sets the count to 0, so it is saved and written back. Otherwise the limit
        // would never be reached and a window manager that insists on its size would be answered
        // without end.
        const int done = w->reassertions + 1;
        applyGeometry(*w);
        w->reassertions = done;
    });
}

void Toolkit::Impl::userResized(Handle h, QSize size) {
    Object* win = find(h);
    if (!win || !win->widget || win->minimised)
        return;
    Rect c = clientOf(*win);
    int mh = menuBarHeight(*win);
    // Qt reports the widget's size, menu bar included and frame excluded: 300 x 220 with a menu of
    // 20 is a client area of 300 x 200.
    int cw = size.width(), ch = size.height() - mh;
    if ((c.w == cw && c.h == ch) || c.w <= 0 || c.h <= 0)
        return; // our own request arriving, or a window we keep at 1 x 1
    // Without a sizing frame the user cannot resize: whatever size is reported, the program's
    // stands.
    if (!win->style.sizingFrame ||
        ourRequest(*win, [&](const QRect& r) { return r.size() == size; })) {
        reassertLater(h);
        return;
    }
    // The inverse of clientOf: with a frame of 4, a caption of 19 and a menu of 20, a client area
    // of 300 x 200 gives an outer size of 308 x 247. applyGeometry then fits the surface before
    // the program hears of the change.
    win->rect.w = cw + 2 * frameX(*win);
    win->rect.h = ch + decorationTop(*win) + frameY(*win);
    applyGeometry(*win);
    queueEvent(EventKind::Resize, h, 0, win->form);
}

void Toolkit::Impl::userMoved(Handle h, QPoint topLeft) {
    Object* win = find(h);
    if (!win || !win->widget || !win->widget->isVisible() || win->minimised)
        return;
    if (ourRequest(*win, [&](const QRect& r) { return r.topLeft() == topLeft; }))
        return;
    // The inverse of the position set in applyGeometry: with those same measures, a widget at
    // (104, 133) means an outer corner at (100, 110). No event is queued for a move.
    win->rect.x = topLeft.x() - frameX(*win);
    win->rect.y = topLeft.y() + menuBarHeight(*win) - decorationTop(*win);
}

void Toolkit::Impl::stateChanged(Handle h, bool minimised) {
    Object* win = find(h);
    if (!win)
        return;
    // The window system reports the program's own requests, sometimes twice and late.
    if (QDateTime::currentMSecsSinceEpoch() - win->stateRequestMs < 500)
        return;
    if (win->minimised == minimised || !win->visible)
        return;
    win->minimised = minimised;
    // Minimising and restoring both reach the program as a Resize event.
    queueEvent(EventKind::Resize, h, 0, win->form);
}

void Toolkit::Impl::activated(Handle h) {
    // A late report for a destroyed window must not put its handle back into zOrder.
    if (find(h)) {
        foregroundModel = h;
        toFront(h);
    }
}

} // namespace ui
