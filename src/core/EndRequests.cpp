#include "core/EndRequests.h"

#include "core/App.h"
#include "core/Shutdown.h"
#include "folders/FolderListFile.h"
#include "info/Edit.h"
#include "platform/Error.h"
#include "platform/Signals.h"
#include "ui/Toolkit.h"

#include <csignal>
#include <exception>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

bool endSignalArrived() {
    bool any = false;
    for (int signo : kEndSignals)
        any = platform::signalArrived(signo) || any;
    return any;
}

} // namespace

void catchEndRequests(App& app) {
    platform::ignoreBrokenPipes();
    try {
        for (int signo : kEndSignals)
            platform::catchSignal(signo);
    } catch (const platform::PlatformError&) {
        return; // no pipe: the signals keep their default action
    }
    // The one waker of the process's signal pipe: it drains for every user of the pipe.
    app.tk.wakeOn(platform::signalDescriptor(), "SIGNALS", [&app] {
        platform::drainSignals();
        if (!endSignalArrived())
            return;
        app.core.EndRequested = true;
        app.tk.dismissDialogs();
        ui::Event close;
        close.kind = ui::EventKind::QueryClose;
        close.window = app.core.WindowHandle[WinFolder];
        close.source = "MAINFORM";
        app.tk.postEvent(close);
    });
}

void endIfRequested(App& app) {
    if (app.core.EndRequested)
        EXITAPP(app);
}

void endWithoutDisplay(App& app) {
    app.folders.OnFileError = nullptr; // failures propagate instead of asking
    try {
        SELECTIONSAVE(app);
    } catch (const std::exception&) {
        // Nothing to tell it to: the list keeps the selection it had.
    }
    releaseEditObjects(app);
    deleteWorkFiles(app);
}
