// Windows by handle: made and found, shown and hidden, stacked, moved and sized.
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QDateTime>
#include <algorithm>

namespace ui {

namespace {

// The offscreen platform of the tests has no stacking; the model keeps it.
void bringForward(QWidget* w) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    w->raise();
    w->activateWindow();
}

} // namespace

// form() throws std::out_of_range for a name that was never registered, so no window is made then.
Handle Toolkit::createWindow(std::string_view name) {
    return impl_->createWindow(form(name));
}

// Answers 0 for a handle that is unknown or is not a window. Controls are searched in template
// order, so of two with the same name the earlier one is found.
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

// A window holds its own handle in this field, so it is its own parent here and callers need not
// tell windows from controls.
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

// The map is ordered by handle, so the list is too; the stacking order is kept apart, in zOrder.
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
        // An OleClient control counts as visible in the model while its widget stays hidden, so
        // isVisible() and the screen differ for it on purpose.
        o.widget->setVisible(o.control != ControlKind::OleClient);
        return;
    }
    o.visible = true;
    impl_->toFront(h);
    // A popup comes to the front of the stacking but leaves the foreground where it was, and is
    // not activated below either.
    if (!o.style.popup)
        impl_->foregroundModel = h;
    // Reads the visible flag set above, so the flag must change first; only afterwards does the
    // widget's own visibility tell whether there is something to bring forward.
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
    // Only the window that held the foreground gives it up, and no other window takes its place
    // here.
    if (impl_->foregroundModel == h)
        impl_->foregroundModel = 0;
}

bool Toolkit::isVisible(Handle h) const {
    const Object* o = impl_->find(h);
    return o && o->visible;
}

void Toolkit::minimise(Handle window) {
    Object& o = impl_->window(window);
    // A repeated call must not queue a second Resize event.
    if (o.minimised)
        return;
    o.minimised = true;
    // Stamped before Qt is asked, so that a state report arriving late can be told from the user's
    // own minimising.
    o.stateRequestMs = QDateTime::currentMSecsSinceEpoch();
    impl_->applyGeometry(o);
    impl_->queueEvent(EventKind::Resize, o.handle, 0, o.form);
}

// Unlike minimise(), this runs through even when the window was not minimised: widget and geometry
// are brought in line again, but the time stamp and the Resize event are kept for a real change.
void Toolkit::restore(Handle window) {
    Object& o = impl_->window(window);
    bool was = o.minimised;
    o.minimised = false;
    if (was)
        o.stateRequestMs = QDateTime::currentMSecsSinceEpoch();
    // showNormal() also shows a hidden widget, so a window the program has hidden is left alone.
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

// Given a control, this raises the window it belongs to, hence o.handle below and not the
// argument. The foreground moves even for a popup, unlike in show().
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

// The coordinates are on the screen for a window but in the client area of its window for a
// control. No event is queued.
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
        // For a combo box the height asked for is that of its list.
        if (o.control == ControlKind::Combo)
            o.listHeight = hgt;
        impl_->applyControlGeometry(o);
        return;
    }
    // Compared before the rectangle is overwritten. The geometry is applied in either case, but
    // only a real change queues Resize.
    bool changed = o.rect.w != w || o.rect.h != hgt;
    o.rect.w = w;
    o.rect.h = hgt;
    impl_->applyGeometry(o);
    if (changed)
        impl_->queueEvent(EventKind::Resize, h, 0, o.form);
}

// Adds the decorations to the client size. With a frame of 4, a caption of 23 and a menu of 20, a
// client area of 200 by 100 gives 208 by 151.
void Toolkit::setClientSize(Handle window, int w, int h) {
    Object& o = impl_->window(window);
    setOuterSize(o.handle, std::max(w, 0) + 2 * impl_->frameX(o),
                 std::max(h, 0) + impl_->decorationTop(o) + impl_->frameY(o));
}

Rect Toolkit::outerRect(Handle h) const {
    const Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Window)
        return o.rect;
    // A control is measured from its widget, not from o.rect, and shifted to the screen: in a
    // client area at (104, 147), a widget at (10, 20) is reported at (114, 167).
    Rect c = impl_->clientOf(impl_->get(o.window));
    QRect g = o.widget->geometry();
    return {c.x + g.x(), c.y + g.y(), g.width(), g.height()};
}

Rect Toolkit::clientRect(Handle h) const {
    const Object& o = impl_->get(h);
    if (o.kind == Object::Kind::Window)
        return impl_->clientOf(o);
    Rect r = outerRect(h);
    // The sunken border of a picture box is not client area: with an inset of 2, a box of 100 by
    // 50 leaves 96 by 46. Very small boxes end at 0, never below.
    int in = o.canvas ? o.canvas->inset() : 0;
    return {r.x + in, r.y + in, std::max(0, r.w - 2 * in), std::max(0, r.h - 2 * in)};
}

Point Toolkit::clientToScreen(Handle h, Point p) const {
    Rect c = clientRect(h);
    return {c.x + p.x, c.y + p.y};
}

// The inverse of clientToScreen(); both use the same origin, so a point sent through one and then
// the other comes back unchanged.
Point Toolkit::screenToClient(Handle h, Point p) const {
    Rect c = clientRect(h);
    return {p.x - c.x, p.y - c.y};
}

} // namespace ui
