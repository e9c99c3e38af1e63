// The event queue and the idle wait; events raised for the program and by the tests.
#include "ui/qt/Keys.h"
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace ui {

namespace {

// Shortest time between two looks of presentHeldDCs. It runs on every pump, so without this limit
// steady drawing would repaint the canvases at each one.
constexpr std::int64_t kPresentCheckMs = 30;

} // namespace

void Toolkit::Impl::queueEvent(EventKind kind, Handle window, Handle control, std::string source,
                               std::vector<std::string> files) {
    // Size changes matter only to windows that asked for them; others would only wake the loops.
    if (kind == EventKind::Resize) {
        // An unknown window counts like a form that does not raise Resize, and the event is
        // dropped. After queueing a Resize, queue.back() may therefore be some other event, or the
        // queue may be empty.
        const Object* w = find(window);
        auto t = w ? forms.find(upperName(w->form)) : forms.end();
        if (t == forms.end() || !t->second.raisesResize)
            return;
    }
    Event e;
    e.kind = kind;
    e.window = window;
    e.control = control;
    // The form stays empty when there is no such window, as for the Wake events that woken queues
    // with window 0.
    if (const Object* w = find(window))
        e.form = w->form;
    // Has to come before source is moved into the event, because the procedure's name is built
    // from it.
    e.procedure = procedureName(kind, source);
    e.source = std::move(source);
    e.files = std::move(files);
    queue.push_back(std::move(e));
}

void Toolkit::Impl::queueKey(Handle window, int vkCode, bool repeated) {
    const Object* w = find(window);
    if (!w || !w->raisesKeys)
        return;
    // A repeat is dropped while a KeyDown of the same key and window still waits; a first press is
    // queued regardless. A key held through a slow handler leaves one waiting event instead of a
    // row of them.
    if (repeated)
        for (const Event& e : queue)
            if (e.kind == EventKind::KeyDown && e.window == window && e.key == vkCode)
                return; // slow pictures must not go on stepping after the key is let go
    queueEvent(EventKind::KeyDown, window, 0, w->form);
    // queueEvent turns away nothing but Resize, so the last entry is the KeyDown just added.
    queue.back().key = vkCode;
}

namespace {

// Shared by addStandardKeys, which makes the shortcuts, and by standardKey, which lets pressKey
// take the same route. A key added here that is no letter or digit also needs its entry in the
// table of Keys.cpp.
constexpr std::array<int, 3> kStandardKeys{vk::WithCtrl | 'Q', vk::WithCtrl | 'W', vk::F1};

bool standardKey(int vkCode) {
    return std::find(kStandardKeys.begin(), kStandardKeys.end(), vkCode) != kStandardKeys.end();
}

} // namespace

// Shortcuts rather than the key route, so that the focus order and the keys of the window's
// controls stay as they are: none of their boxes types these keys.
void Toolkit::Impl::addStandardKeys(Object& win) {
    // The handle is captured instead of the Object, so standardKeyPressed looks the window up
    // afresh when the shortcut fires.
    const Handle h = win.handle;
    for (int code : kStandardKeys) {
        // qtKeyOfWindowKey strips the Ctrl bit, so it is handed over as a modifier: vk::WithCtrl |
        // 'Q' gives Ctrl with Qt::Key_Q, and vk::F1 gives Qt::Key_F1 alone.
        const QKeySequence keys(
            QKeyCombination(code & vk::WithCtrl ? Qt::ControlModifier : Qt::NoModifier,
                            Qt::Key(qtKeyOfWindowKey(code))));
        auto* s = new QShortcut(keys, win.widget);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, s,
                         [this, h, code] { standardKeyPressed(h, code); });
    }
}

// Ctrl+W is the close request a close box makes, which the program may refuse; the others reach
// the program as keys of the window.
void Toolkit::Impl::standardKeyPressed(Handle window, int vkCode) {
    Object* w = find(window);
    if (!w || !w->widget)
        return;
    if (vkCode == (vk::WithCtrl | 'W')) {
        w->widget->close();
        return;
    }
    // Unlike queueKey this does not ask for raisesKeys, so the standard keys also reach the
    // program from windows that raise no others.
    queueEvent(EventKind::KeyDown, window, 0, w->form);
    queue.back().key = vkCode;
}

// Queues one event per notch, each with only the direction: -3 gives three events with wheel -1,
// and 0 gives none.
void Toolkit::Impl::queueWheel(Handle window, int notches) {
    const Object* w = find(window);
    if (!w || !w->raisesWheel)
        return;
    for (int i = 0; i < std::abs(notches); ++i) {
        queueEvent(EventKind::Wheel, window, 0, w->form);
        queue.back().wheel = notches > 0 ? 1 : -1;
    }
}

// Pops the first event (of onlyWindow, when given) and runs proc with it. Events of windows
// that are gone are dropped on the way. A close request whose cancel flag stays 0 closes the
// window (or ends the modal dialog).
bool Toolkit::Impl::deliverOne(Handle onlyWindow, const std::function<void(Event&)>& proc) {
    for (auto it = queue.begin(); it != queue.end();) {
        // Events with window 0, such as Wake, belong to no window and are not dropped here.
        if (it->window != 0 && !find(it->window)) {
            it = queue.erase(it);
            continue;
        }
        if (onlyWindow != 0 && it->window != onlyWindow) {
            ++it;
            continue;
        }
        // Moved out and erased before proc runs, because proc may itself queue, deliver or discard
        // events and so invalidate the iterator. Nothing after this uses it.
        Event e = std::move(*it);
        queue.erase(it);
        if (proc)
            proc(e);
        // The window is looked up again because proc may have destroyed it.
        if (e.kind == EventKind::QueryClose && e.cancel == 0 && find(e.window)) {
            Object& w = get(e.window);
            // A modal window is only marked as ended, with the same result -1 that dismissDialogs
            // sets; it is not destroyed here.
            if (w.modalRunning) {
                w.modalEnded = true;
                w.modalResult = -1;
            } else {
                destroyWindow(e.window);
            }
        }
        return true;
    }
    return false;
}

// Registering an fd again replaces its old source, drain and notifier; a negative fd only removes.
// The old notifier goes first, so two never watch one fd.
void Toolkit::wakeOn(int fd, std::string source, std::function<void()> drain) {
    stopWaking(fd);
    if (fd < 0)
        return;
    Impl::Waker& w = impl_->wakers[fd];
    w.source = std::move(source);
    w.drain = std::move(drain);
    w.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    Impl* impl = impl_.get();
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated, w.notifier.get(),
                     [impl, fd] { impl->woken(fd); });
}

void Toolkit::stopWaking(int fd) {
    impl_->wakers.erase(fd);
}

bool Toolkit::wakes(int fd) const {
    return impl_->wakers.count(fd) != 0;
}

// Runs the drain of the fd, then queues a Wake unless one of the same source is still waiting.
// Several bursts of input may thus end in a single event, so its handler must take all that has
// gathered.
void Toolkit::Impl::woken(int fd) {
    auto it = wakers.find(fd);
    if (it == wakers.end())
        return;
    // A copy, so that the name outlives the entry should drain change the wakers.
    const std::string source = it->second.source;
    if (it->second.drain)
        it->second.drain();
    const bool queued = std::any_of(queue.begin(), queue.end(), [&](const Event& e) {
        return e.kind == EventKind::Wake && e.source == source;
    });
    if (!queued)
        queueEvent(EventKind::Wake, 0, 0, source);
}

void Toolkit::Impl::pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    presentHeldDCs();
}

// With a window given, events of window 0 do not count, just as deliverOne passes over them.
bool Toolkit::Impl::hasEventFor(Handle onlyWindow) const {
    return std::any_of(queue.begin(), queue.end(),
                       [&](const Event& e) { return onlyWindow == 0 || e.window == onlyWindow; });
}

// Pumps first, so that work already waiting ends the call without a sleep. Sleeps at most once: an
// unrelated window-system event also ends the wait early, and callers must be ready for false
// before ms is over.
bool Toolkit::Impl::waitIdle(int ms, Handle onlyWindow) {
    pump();
    if (hasEventFor(onlyWindow) || !desk.waits() || ms <= 0)
        return !queue.empty();
    // Needs no slot: its timeout is itself an event that ends the blocking processEvents below.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    // Sleeps until the next window-system event (pointer motion included) or the timer.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pump();
    return !queue.empty();
}

void Toolkit::dismissDialogs() {
    impl_->dialogsRefused = true;
    for (auto& [h, o] : impl_->objects) {
        // A dialog that has already ended keeps the result it has.
        if (o->modalRunning && !o->modalEnded) {
            o->modalEnded = true;
            o->modalResult = -1;
        }
    }
    // Qt's own loops: message boxes, file dialogs and popup menus, the innermost first.
    for (int guard = 0; guard < 16; ++guard) {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        } else {
            return;
        }
    }
}

// Drawing through Gdi DCs bypasses the toolkit: while DCs onto a surface are out, present it
// again now and then, but only when some DC has drawn since the last look.
void Toolkit::Impl::presentHeldDCs() {
    // When it is too early, neither field changes, so drawing done 10 ms after a look is still
    // noticed by the first pump from 30 ms on.
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastPresentCheck < kPresentCheckMs || gdi.writeCount() == lastPresentedWrites)
        return;
    lastPresentCheck = now;
    lastPresentedWrites = gdi.writeCount();
    for (auto& [h, o] : objects)
        if (o->dcCount > 0 && o->canvas)
            o->canvas->update();
}

// ---- the toolkit's event calls ----

void Toolkit::setEventProcedure(std::function<void(Event&)> procedure) {
    impl_->procedure = std::move(procedure);
}

// Pumps before looking, so input that Qt still holds is turned into queued events first.
bool Toolkit::eventPending() {
    impl_->pump();
    return !impl_->queue.empty();
}

bool Toolkit::deliverEvent() {
    impl_->pump();
    return impl_->deliverOne(0, impl_->procedure);
}

// Limits the wait to one second: 5000 becomes 1000, and a negative value becomes 0, which pumps
// without sleeping.
bool Toolkit::waitForEvent(int ms) {
    return impl_->waitIdle(std::clamp(ms, 0, 1000));
}

// Fills only the fields left empty, and in this order: the source may fall back to the form, and
// the procedure's name is made from the source. The event goes straight into the queue, past the
// Resize filter of queueEvent.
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
    // Names are looked up in upper case. An item that opens a submenu is not triggered, only one
    // that stands for a command.
    auto a = o.menu->actions.find(upperName(item));
    if (a != o.menu->actions.end() && a->second->menu() == nullptr)
        a->second->trigger();
}

void Toolkit::pressAccelerator(Handle window, Accelerator key) {
    Object& o = impl_->window(window);
    if (!o.menu)
        return;
    // A std::function, since the lambda has to call itself for the submenus. It searches depth
    // first, so of two items with the same accelerator the earlier in menu order wins; items with
    // children never match.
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
        impl_->acceleratorPressed(o.handle, it->name, key);
}

void Toolkit::chooseComboItem(Handle h, int index) {
    auto* c = combo(impl_->get(h));
    if (!c || index < 0 || index >= c->count() || !c->isEnabled())
        return;
    c->setCurrentIndex(index);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so it is raised
    // by hand. It comes even if index was already the current one.
    emit c->activated(index);
}

void Toolkit::requestClose(Handle window) {
    impl_->window(window).widget->close();
}

void Toolkit::reportWindowSize(Handle window, int w, int h) {
    const Object& o = impl_->window(window);
    // Takes an outer size and removes the frame: with frameX 4 a width of 400 leaves 392. The menu
    // bar's height is added back for userResized.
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
        // Clears the box first, so the text replaces what was there.
        e->selectAll();
        e->del();
        QString typed = qs(text);
        for (int i = 0; i < typed.size(); ++i) { // key by key, through the typing filter
            // Both halves of a surrogate pair go in together, as either alone is no character: a
            // letter followed by such a pair is three units but two inserts.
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
    if (!o.raisesKeys && standardKey(vkCode)) {
        // As the window's shortcut: the tests' windows need not be active for Qt to find it.
        impl_->standardKeyPressed(window, vkCode);
        impl_->pump();
        return;
    }
    // Keys go to the widget holding the window's focus, or to the window itself if none does.
    QWidget* target = o.widget->focusWidget() ? o.widget->focusWidget() : o.widget.data();
    const int key = vkCode == vk::Return ? int(Qt::Key_Return)
                    : vkCode == vk::Tab  ? int(Qt::Key_Tab)
                                         : qtKeyOfWindowKey(vkCode);
    if (key == 0)
        return;
    // Edit boxes insert the text of a key event and not its code, so printable keys carry one:
    // Qt::Key_A gives "a".
    const QString text = vkCode == vk::Add         ? QStringLiteral("+")
                         : vkCode == vk::Subtract  ? QStringLiteral("-")
                         : key < 0x80 && key > ' ' ? QString(QChar(key)).toLower()
                                                   : QString();
    // The press may destroy its target, by closing the window for instance; the QPointer then
    // turns null and no release is sent.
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
    // The event goes to the child under the point, in that child's own coordinates, or to the
    // canvas where there is none.
    QWidget* target = o.canvas->childAt(local);
    const QPointF at = target ? QPointF(target->mapFrom(o.canvas, local)) : QPointF(local);
    if (!target)
        target = o.canvas;
    // Qt reports a standard wheel notch as an angle of 120, so 3 notches give 360 and -1 gives
    // -120.
    QWheelEvent e(at, target->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace ui
