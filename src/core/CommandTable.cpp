#include "core/CommandTable.h"

#include "core/App.h"
#include "core/OpenFromOutside.h"
#include "info/InfoWindow.h"
#include "ui/Toolkit.h"

#include <array>
#include <utility>

namespace {

using Entry = std::pair<std::string_view, std::int16_t>;

constexpr std::array<Entry, 71> kCommands{{
    {"COMBO1_CHANGE", 1},
    {"OPENSUB_ON", 2},
    {"GFIND_ON", 3},
    {"OPTION_ON", 4},
    {"MAINFORM_RESIZE", 5},
    {"MAINFORM_DROPFILES", 6},
    {"FORM3_DROPFILES", 6},
    {"FORM5_DROPFILES", 6},
    {"FOPENSUB_ON", 7},
    {"CHECK1_ON", 20},
    {"CHECK2_ON", 21},
    {"CHECK3_ON", 22},
    {"CHECK4_ON", 23},
    {"BUTTON2_ON", 24},
    {"BUTTON3_ON", 25},
    {"BUTTON4_ON", 26},
    {"BUTTON5_ON", 27},
    {"BUTTON6_ON", 28},
    {"BUTTON7_ON", 29},
    {"F3M21_ON", 30},
    {"F3M22_ON", 31},
    {"F3M23_ON", 32},
    {"F3M24_ON", 33},
    {"F3M25_ON", 34},
    {"F3M26_ON", 35},
    {"F3M27_ON", 36},
    {"F3M31_ON", 37},
    {"F3M32_ON", 38},
    {"F3M33_ON", 39},
    {"F3M34_ON", 40},
    {"F3M37_ON", 400},
    {"F3M351_ON", 41},
    {"F3M352_ON", 42},
    {"F3M353_ON", 43},
    {"F3M354_ON", 44},
    {"F3M363_ON", 45},
    {"F3M364_ON", 45},
    {"F3M365_ON", 45},
    {"F3M10_ON", 50},
    {"F3M11_ON", 51},
    {"F3M12_ON", 52},
    {"F3M13_ON", 53},
    {"F5M11_ON", 60},
    {"F5M12_ON", 61},
    {"F5M13_ON", 62},
    {"F5M14_ON", 63},
    {"F5M15_ON", 64},
    {"F5M21_ON", 65},
    {"F5M22_ON", 66},
    {"F5M23_ON", 67},
    {"F5M24_ON", 68},
    {"F5M25_ON", 69},
    {"F5M26_ON", 70},
    {"F5M271_ON", 110},
    {"F5M272_ON", 111},
    {"F5M273_ON", 112},
    {"F3M281_ON", 113},
    {"F3M282_ON", 114},
    {"F3M283_ON", 115},
    {"OLECLIENT1_UPDATED", 80},
    {"OWARI_ON", 90},
    {"MAINFORM_QUERYCLOSE", 90},
    {"FORM3_QUERYCLOSE", 93},
    {"FORM5_QUERYCLOSE", 95},
    {"FORM2_QUERYCLOSE", 100},
    {"F3M361_ON", 0},
    {"F3M362_ON", 0},
    {"FORM7_QUERYCLOSE", 0},
    {"FORM6_QUERYCLOSE", 0},
    {"OLECLIENT2_UPDATED", 0},
    {"OLECLIENT3_UPDATED", 0},
}};

// Keys of the image window (codes 71 to 78, 81 and 82, and 64 for its close) and of the
// thumbnail window, whose page keys act like their menu items only where those are enabled and
// whose arrows, Enter, Space and Delete work the keyboard cursor (120 to 126). Both end the
// program on Ctrl+Q and open the manual on F1; Ctrl+W closes the window.
struct KeyCommand {
    std::string_view form;
    int key;
    std::int16_t code;
    std::string_view item; // the menu item that must be enabled, or ""
};

constexpr int kCtrl = ui::vk::WithCtrl;

constexpr std::array<KeyCommand, 36> kKeyCommands{{
    {"FORM5", ui::vk::Left, 71, ""},
    {"FORM5", ui::vk::Back, 71, ""},
    {"FORM5", ui::vk::Prior, 71, ""},
    {"FORM5", ui::vk::Right, 72, ""},
    {"FORM5", ui::vk::Space, 72, ""},
    {"FORM5", ui::vk::Next, 72, ""},
    {"FORM5", ui::vk::Home, 73, ""},
    {"FORM5", ui::vk::End, 74, ""},
    {"FORM5", ui::vk::Add, 75, ""},
    {"FORM5", ui::vk::OemPlus, 75, ""},
    {"FORM5", kCtrl | ui::vk::Add, 75, ""},
    {"FORM5", kCtrl | ui::vk::OemPlus, 75, ""},
    {"FORM5", ui::vk::Subtract, 76, ""},
    {"FORM5", kCtrl | ui::vk::Subtract, 76, ""},
    {"FORM5", '0', 77, ""},
    {"FORM5", 'F', 78, ""},
    {"FORM5", ui::vk::Up, 81, ""},
    {"FORM5", ui::vk::Down, 82, ""},
    {"FORM5", ui::vk::Escape, 64, ""},
    {"FORM5", kCtrl | 'W', 64, ""},
    {"FORM5", kCtrl | 'Q', 90, ""},
    {"FORM5", ui::vk::F1, 401, ""},
    {"FORM3", ui::vk::Home, 41, "f3m351"},
    {"FORM3", ui::vk::Prior, 42, "f3m352"},
    {"FORM3", ui::vk::Next, 43, "f3m353"},
    {"FORM3", ui::vk::End, 44, "f3m354"},
    {"FORM3", kCtrl | 'W', 93, ""},
    {"FORM3", kCtrl | 'Q', 90, ""},
    {"FORM3", ui::vk::F1, 401, ""},
    {"FORM3", ui::vk::Left, 120, ""},
    {"FORM3", ui::vk::Right, 121, ""},
    {"FORM3", ui::vk::Up, 122, ""},
    {"FORM3", ui::vk::Down, 123, ""},
    {"FORM3", ui::vk::Return, 124, ""},
    {"FORM3", ui::vk::Space, 125, ""},
    {"FORM3", ui::vk::Delete, 126, ""},
}};

// The wheel turns the thumbnail pages as the previous and next page items do.
std::int16_t thumbWheelCommand(App& app, const ui::Event& e) {
    const bool back = e.wheel > 0;
    return app.tk.menuEnabled(e.window, back ? "f3m352" : "f3m353") ? (back ? 42 : 43) : 0;
}

std::int16_t keyCommandOf(App& app, const ui::Event& e) {
    for (const KeyCommand& k : kKeyCommands)
        if (k.key == e.key && ui::sameName(k.form, e.form))
            return k.item.empty() || app.tk.menuEnabled(e.window, k.item) ? k.code : 0;
    return 0;
}

} // namespace

std::int16_t commandCodeOf(std::string_view procedure) {
    for (const auto& [name, code] : kCommands)
        if (name == procedure)
            return code;
    return 0;
}

namespace {

void moveSortMarks(App& app, ui::Event& e) {
    ui::Toolkit& tk = app.tk;
    const std::string item = ui::upperName(e.source);
    if (item == "F3M361" || item == "F3M362") {
        tk.setMenuChecked(e.window, "f3m361", item == "F3M361");
        tk.setMenuChecked(e.window, "f3m362", item == "F3M362");
        return;
    }
    for (const char* key : {"f3m363", "f3m364", "f3m365"})
        tk.setMenuChecked(e.window, key, ui::sameName(key, item));
}

bool isSortItem(std::string_view procedure) {
    return procedure.starts_with("F3M36") && procedure.size() == 9 && procedure[5] >= '1' &&
           procedure[5] <= '5';
}

} // namespace

void RUNPROCEDURE(App& app, ui::Event& event) {
    const std::string_view procedure = event.procedure;
    if (isSortItem(procedure))
        moveSortMarks(app, event);
    if (event.kind == ui::EventKind::DropFiles) {
        if (event.files.empty())
            return;
        app.core.DroppedPath = pathOfArgument(event.files.front());
        app.core.DroppedOnFolderWindow = procedure == "MAINFORM_DROPFILES";
    }
    std::int16_t code = commandCodeOf(procedure);
    if (event.kind == ui::EventKind::KeyDown)
        code = keyCommandOf(app, event);
    else if (procedure == "FORM5_WHEEL")
        code = event.wheel > 0 ? 75 : 76;
    else if (procedure == "FORM3_WHEEL")
        code = thumbWheelCommand(app, event);
    if (procedure == "FORM7_QUERYCLOSE")
        INFOQUERYCLOSE(app);
    if (event.kind == ui::EventKind::QueryClose) {
        // Every window but the information window is taken down by the main loop's routines.
        if (code == 100)
            app.core.CloseRequestWindow = event.window;
        if (code == 90 || code == 100)
            event.cancel = code;
        else if (code != 0 || procedure == "FORM6_QUERYCLOSE")
            event.cancel = 1; // the confirmation window has no close box of its own
    }
    if (code != 0)
        app.core.CommandCode = code;
}
