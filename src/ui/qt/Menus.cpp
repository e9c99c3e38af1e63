// Menu bars from menu templates, their accelerators, and the item states of popup menus.
#include "ui/qt/Keys.h"
#include "ui/qt/Metrics.h"
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <functional>

namespace ui {

namespace {

// Shift matters only for Tab, which Qt names Backtab when Shift is down; a shortcut on plain Tab
// would not match. A result of 0 means there is no Qt key for the code.
int qtKey(int vkCode, bool shift) {
    if ((vkCode >= 'A' && vkCode <= 'Z') || (vkCode >= '0' && vkCode <= '9'))
        return vkCode; // Qt's keys for letters and digits are their ASCII codes
    switch (vkCode) {
    case vk::Back:
        return Qt::Key_Backspace;
    case vk::Tab:
        return shift ? Qt::Key_Backtab : Qt::Key_Tab;
    case vk::Return:
        return Qt::Key_Return;
    case vk::Escape:
        return Qt::Key_Escape;
    case vk::Space:
        return Qt::Key_Space;
    case vk::Delete:
        return Qt::Key_Delete;
    case vk::Left:
        return Qt::Key_Left;
    case vk::Up:
        return Qt::Key_Up;
    case vk::Right:
        return Qt::Key_Right;
    case vk::Down:
        return Qt::Key_Down;
    default:
        // The function keys are consecutive on both sides: 0x74 is 4 past 0x70 and gives Key_F1 +
        // 4, which is F5.
        if (vkCode >= 0x70 && vkCode <= 0x7B) // F1 to F12
            return Qt::Key_F1 + (vkCode - 0x70);
        return 0;
    }
}

// An accelerator without a known key gives an empty sequence, which buildMenu takes as no
// shortcut.
QKeySequence sequenceOf(const Accelerator& a) {
    int key = qtKey(a.key, a.shift);
    if (key == 0)
        return {};
    Qt::KeyboardModifiers mods;
    if (a.ctrl)
        mods |= Qt::ControlModifier;
    if (a.shift)
        mods |= Qt::ShiftModifier;
    if (a.alt)
        mods |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

} // namespace

// Searches depth first in menu order, so the first of two equal names wins. Unnamed items cannot
// be found themselves, but their children are still searched. The pointer leads into the given
// list and is good only until that list is replaced.
MenuItem* Toolkit::Impl::findItem(std::vector<MenuItem>& items, std::string_view name) {
    for (MenuItem& it : items) {
        if (!it.name.empty() && sameName(it.name, name))
            return &it;
        if (MenuItem* c = findItem(it.children, name))
            return c;
    }
    return nullptr;
}

// The same search for read-only callers; a change to the matching belongs in both, or setters and
// getters would disagree.
const MenuItem* Toolkit::Impl::findItem(const std::vector<MenuItem>& items,
                                        std::string_view name) const {
    for (const MenuItem& it : items) {
        if (!it.name.empty() && sameName(it.name, name))
            return &it;
        if (const MenuItem* c = findItem(it.children, name))
            return c;
    }
    return nullptr;
}

// Carries the state of the stored item over to its Qt action; callers change the item first. The
// heading of a submenu gets caption and enabling but no check mark.
void Toolkit::Impl::syncAction(Object& win, const MenuItem& item) {
    auto a = win.menu->actions.find(upperName(item.name));
    if (a == win.menu->actions.end())
        return;
    a->second->setText(texts(item.caption));
    a->second->setEnabled(item.enabled);
    if (!item.children.empty())
        return;
    // Only a checked item shows a mark; an unchecked one shows nothing, not an empty box.
    a->second->setCheckable(item.checked);
    a->second->setChecked(item.checked);
}

void Toolkit::Impl::buildMenu(Object& win, const MenuTemplate& t) {
    // The shortcuts are children of the window, not of the bar, so they must be deleted one by
    // one. Otherwise the old menu's keys would stay active beside the new ones. The bar takes its
    // submenus and actions with it.
    if (win.menu) { // a new menu replaces the old one
        for (QShortcut* s : win.menu->shortcuts)
            delete s;
        delete win.menu->bar;
    }
    Rect before = win.rect;
    win.menu.emplace();
    MenuState& m = *win.menu;
    m.templateName = t.name;
    // A copy, so that enabling, checking or renaming an item changes this window's menu and leaves
    // the template as it was.
    m.items = t.items;
    m.bar = new QMenuBar(win.widget);
    // Keeps the bar inside the window, where the desktop might otherwise move it to a shared bar
    // of its own.
    m.bar->setNativeMenuBar(false);
    QFont f = qfontFor({"ＭＳ Ｐゴシック", metrics::kMenuFontPixels, false});
    m.bar->setFont(f);
    Handle h = win.handle;

    // The parent is the bar at the top level and a QMenu below it; both take actions through
    // QWidget, so one function fills every level.
    std::function<void(QWidget*, const std::vector<MenuItem>&)> fill =
        [&](QWidget* parent, const std::vector<MenuItem>& items) {
            for (const MenuItem& it : items) {
                if (it.separator) {
                    QAction* sep = new QAction(parent);
                    sep->setSeparator(true);
                    parent->addAction(sep);
                    continue;
                }
                if (!it.children.empty()) {
                    auto* sub = new QMenu(texts(it.caption), parent);
                    sub->setFont(f);
                    parent->addAction(sub->menuAction());
                    // Headings are registered as well, so that syncAction can disable or rename a
                    // whole submenu.
                    if (!it.name.empty())
                        m.actions[upperName(it.name)] = sub->menuAction();
                    sub->menuAction()->setEnabled(it.enabled);
                    fill(sub, it.children);
                    continue;
                }
                auto* a = new QAction(texts(it.caption), parent);
                a->setCheckable(it.checked); // the mark shows our state; the user never sets it
                a->setChecked(it.checked);
                a->setEnabled(it.enabled);
                std::string name = it.name;
                // Captures the handle and the name rather than pointers: the window may be gone or
                // its menu replaced by the time the event is handled, so menuTriggered looks both
                // up again.
                QObject::connect(a, &QAction::triggered, a,
                                 [this, h, name](bool) { menuTriggered(h, name); });
                parent->addAction(a);
                if (!it.name.empty())
                    m.actions[upperName(it.name)] = a;
                // The key is a separate QShortcut rather than the action's own, because Qt does
                // not fire the shortcut of a disabled action. This way acceleratorPressed also
                // hears the keys of disabled items and can pass them on.
                QKeySequence keys = sequenceOf(it.accel);
                if (!keys.isEmpty()) {
                    auto* s = new QShortcut(keys, win.widget);
                    s->setContext(Qt::WindowShortcut);
                    const Accelerator accel = it.accel;
                    QObject::connect(s, &QShortcut::activated, s, [this, h, name, accel] {
                        acceleratorPressed(h, name, accel);
                    });
                    m.shortcuts.push_back(s);
                }
            }
        };
    fill(m.bar, m.items);
    m.bar->show();
    win.rect = before; // the outer size stays; the client area gives way to the menu bar
    applyGeometry(win);
}

namespace {

// The item of that name when it and the headings above it are enabled, else nothing.
const MenuItem* enabledItem(const std::vector<MenuItem>& items, const std::string& name) {
    // The test applies at each level on the way down: an enabled item below a disabled heading is
    // not found, because the children of that heading are never searched.
    for (const MenuItem& it : items) {
        if (!it.name.empty() && sameName(it.name, name))
            return it.enabled ? &it : nullptr;
        if (it.enabled)
            if (const MenuItem* c = enabledItem(it.children, name))
                return c;
    }
    return nullptr;
}

} // namespace

// A chosen menu item or accelerator: only an enabled item under enabled headings raises its
// event. The check mark stays as the program set it.
void Toolkit::Impl::menuTriggered(Handle h, const std::string& name) {
    Object* win = find(h);
    if (!win || !win->menu)
        return;
    const MenuItem* item = enabledItem(win->menu->items, name);
    // Qt flips the mark of a checkable action when it is clicked. Writing the stored state back
    // undoes that: a checked item stays checked until the program calls setMenuChecked. It uses
    // findItem so that this happens for disabled items too.
    if (MenuItem* any = findItem(win->menu->items, name))
        syncAction(*win, *any);
    // Opening a submenu is no choice, so headings raise no event.
    if (!item || !item->children.empty() || item->separator)
        return;
    desk.inputTaken(); // the press on the menu bar opened the menu, not the window below
    queueEvent(EventKind::Click, h, 0, item->name);
}

// The accelerator of a disabled item leaves its key to a window that raises keys, as a key no
// item has (Delete reaches the thumbnail window while nothing is marked), unless a box has the
// focus.
void Toolkit::Impl::acceleratorPressed(Handle h, const std::string& name, Accelerator accel) {
    Object* win = find(h);
    if (!win || !win->menu)
        return;
    // Shift and Alt have no place in the key code queued below, so such combinations stay with the
    // menu, where a disabled item simply does nothing. The same holds while the focus is in a box
    // for typing.
    if (enabledItem(win->menu->items, name) || accel.shift || accel.alt ||
        (win->widget && typingFocus(win->widget->focusWidget()))) {
        menuTriggered(h, name);
        return;
    }
    // Ctrl travels as a flag within the code: Ctrl+A on a disabled item arrives as 'A' |
    // vk::WithCtrl.
    queueKey(h, accel.ctrl ? accel.key | vk::WithCtrl : accel.key, false);
}

// The state of a popup menu is made from its template on first use and kept, so enabling and marks
// set by the program last from one showing to the next. An unknown template throws
// std::out_of_range.
std::vector<MenuItem>& Toolkit::Impl::popupItems(std::string_view menuTemplate) {
    std::string key = upperName(menuTemplate);
    auto it = popupStates.find(key);
    if (it != popupStates.end())
        return it->second;
    auto t = menus.find(key);
    if (t == menus.end())
        throw std::out_of_range("unknown menu template " + std::string(menuTemplate));
    const std::vector<MenuItem>& top = t->second.items;
    // A template with a single heading at the top holds the popup below it: one heading with Cut
    // and Copy under it gives a menu of Cut and Copy. Other templates are used as they are.
    bool heading = top.size() == 1 && !top.front().children.empty();
    return popupStates[key] = heading ? top.front().children : top;
}

// ---- the toolkit's menu calls ----

void Toolkit::attachMenu(Handle window, std::string_view menuTemplate) {
    // The new menu starts from the template's states; whatever was set on the window's earlier
    // menu is lost.
    impl_->buildMenu(impl_->window(window), menu(menuTemplate));
}

bool Toolkit::hasMenu(Handle window) const {
    const Object* o = impl_->find(window);
    return o && o->menu.has_value();
}

// An item that is not in the menu, or a window without one, is silently ignored.
void Toolkit::setMenuEnabled(Handle window, std::string_view item, bool on) {
    Object& o = impl_->window(window);
    MenuItem* it = o.menu ? impl_->findItem(o.menu->items, item) : nullptr;
    if (!it)
        return;
    it->enabled = on;
    impl_->syncAction(o, *it);
}

// Reports the item's own flag only: it can be true under a disabled heading, where menuTriggered
// still raises nothing.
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

// The caption is stored in the program's own language and translated only as syncAction shows it,
// so menuCaption gives back exactly what was set here.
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

// Nothing needs syncing here: popupMenu takes the items afresh at each showing.
void Toolkit::setPopupEnabled(std::string_view m, std::string_view item, bool on) {
    if (MenuItem* it = impl_->findItem(impl_->popupItems(m), item))
        it->enabled = on;
}

// Even a query creates the popup's stored state if this is its first use.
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
    // Read before the refusal test, so an unknown template throws even when dialogs are refused.
    // The copy also keeps the list that was shown for looking up the answer.
    r.items = impl_->popupItems(menuTemplate);
    if (impl_->dialogsRefused)
        return std::string(kMenuDismissed);
    std::string chosen = impl_->desk.popupMenu(r);
    // The click or key that ended the menu must not reach the program as input to the window
    // below.
    impl_->desk.inputTaken();
    const MenuItem* it = impl_->findItem(r.items, chosen);
    if (!it || !it->enabled || it->separator || !it->children.empty())
        return std::string(kMenuDismissed); // a disabled item cannot be chosen
    return it->name;
}

} // namespace ui
