// The event queue and the idle wait.
#include "ui/qt/ToolkitImpl.h"
#include "ui/qt/Widgets.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QTimer>
#include <cstring>

namespace ui {

namespace {

constexpr std::int64_t kPresentCheckMs = 30;

} // namespace

void Toolkit::Impl::queueEvent(EventKind kind, Handle window, Handle control, std::string source,
                               std::vector<std::string> files) {
    // Size changes matter only to windows that asked for them; others would only wake the loops.
    if (kind == EventKind::Resize) {
        const Object* w = find(window);
        auto t = w ? forms.find(upperName(w->form)) : forms.end();
        if (t == forms.end() || !t->second.raisesResize)
            return;
    }
    Event e;
    e.kind = kind;
    e.window = window;
    e.control = control;
    if (const Object* w = find(window))
        e.form = w->form;
    e.procedure = procedureName(kind, source);
    e.source = std::move(source);
    e.files = std::move(files);
    queue.push_back(std::move(e));
}

// Pops the first event (of onlyWindow, when given) and runs proc with it. Events of windows
// that are gone are dropped on the way. A close request whose cancel flag stays 0 closes the
// window (or ends the modal dialog).
bool Toolkit::Impl::deliverOne(Handle onlyWindow, const std::function<void(Event&)>& proc) {
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->window != 0 && !find(it->window)) {
            it = queue.erase(it);
            continue;
        }
        if (onlyWindow != 0 && it->window != onlyWindow) {
            ++it;
            continue;
        }
        Event e = std::move(*it);
        queue.erase(it);
        if (proc)
            proc(e);
        if (e.kind == EventKind::QueryClose && e.cancel == 0 && find(e.window)) {
            Object& w = get(e.window);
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

void Toolkit::Impl::pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    presentHeldDCs();
}

bool Toolkit::Impl::waitIdle(int ms) {
    pump();
    if (!queue.empty() || !desk.waits() || ms <= 0)
        return !queue.empty();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    // Sleeps until the next window-system event (pointer motion included) or the timer.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pump();
    return !queue.empty();
}

// Drawing through Gdi DCs bypasses the toolkit: while DCs onto a surface are out, present it
// again now and then, but only when some DC has drawn since the last look.
void Toolkit::Impl::presentHeldDCs() {
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastPresentCheck < kPresentCheckMs || gdi.writeCount() == lastPresentedWrites)
        return;
    lastPresentCheck = now;
    lastPresentedWrites = gdi.writeCount();
    for (auto& [h, o] : objects)
        if (o->dcCount > 0 && o->canvas)
            o->canvas->update();
}

} // namespace ui
