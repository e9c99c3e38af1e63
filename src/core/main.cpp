// Lumicade10: the image browser. Start-up, then the main loop until the program ends.
#include "core/App.h"
#include "core/CommandTable.h"
#include "core/ErrorHandler.h"
#include "core/MainLoop.h"
#include "core/Startup.h"
#include "platform/Files.h"
#include "ui/Toolkit.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

int run(ui::Toolkit& tk) {
    App app(tk);
    tk.setEventProcedure([&app](ui::Event& e) { RUNPROCEDURE(app, e); });
    if (const auto end = runToProgramEnd(app, [&app] { STARTUP(app, platform::programFolder()); }))
        return *end;
    return MAINLOOP(app);
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<ui::Toolkit> tk;
    try {
        tk = ui::Toolkit::createLive(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Lumicade10: %s\n", e.what());
        return 1;
    }
    return run(*tk);
}
