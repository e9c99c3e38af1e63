#include "core/CommandTable.h"

#include "core/App.h"
#include "core/OpenFromOutside.h"
#include "info/InfoWindow.h"
#include "ui/Toolkit.h"

#include <array>
#include <span>
#include <utility>

namespace {

// The code each event procedure stores, by the procedure's name. Buttons and check boxes are
// named alike on every form: BUTTON2 to BUTTON5 answer the overwrite question, BUTTON6 and
// BUTTON7 the information window.
using Entry = std::pair<std::string_view, std::int16_t>;

constexpr auto kCommands = std::to_array<Entry>({
    {"COMBO1_CHANGE", CmdChooseFolder},
    {"OPENSUB_ON", CmdOpenFolder},
    {"GFIND_ON", CmdSearchAll},
    {"OPTION_ON", CmdPluginNotice},
    {"MAINFORM_RESIZE", CmdFolderResized},
    {"MAINFORM_DROPFILES", CmdOpenDropped},
    {"FORM3_DROPFILES", CmdOpenDropped},
    {"FORM5_DROPFILES", CmdOpenDropped},
    {"FOPENSUB_ON", CmdOpenFile},
    {"CHECK1_ON", CmdCheck1},
    {"CHECK2_ON", CmdCheck2},
    {"CHECK3_ON", CmdCheck3},
    {"CHECK4_ON", CmdCheck4},
    {"BUTTON2_ON", CmdAnswerYes},
    {"BUTTON3_ON", CmdAnswerAll},
    {"BUTTON4_ON", CmdAnswerNo},
    {"BUTTON5_ON", CmdAnswerStop},
    {"BUTTON6_ON", CmdInfoOk},
    {"BUTTON7_ON", CmdInfoClose},
    {"F3M21_ON", CmdMoveMarked},
    {"F3M22_ON", CmdCopyMarked},
    {"F3M23_ON", CmdDeleteMarked},
    {"F3M24_ON", CmdSelectAll},
    {"F3M25_ON", CmdDeselectAll},
    {"F3M26_ON", CmdCopyPage},
    {"F3M27_ON", CmdPageColour},
    {"F3M31_ON", CmdViewThumbs},
    {"F3M32_ON", CmdViewInfo},
    {"F3M33_ON", CmdClickToggle},
    {"F3M34_ON", CmdOnePageFit},
    {"F3M37_ON", CmdAreaDialog},
    {"F3M38_ON", CmdProportionToggle},
    {"F3M351_ON", CmdPageFirst},
    {"F3M352_ON", CmdPagePrevious},
    {"F3M353_ON", CmdPageNext},
    {"F3M354_ON", CmdPageLast},
    {"F3M363_ON", CmdSort},
    {"F3M364_ON", CmdSort},
    {"F3M365_ON", CmdSort},
    {"F3M10_ON", CmdThumbsOpenFile},
    {"F3M11_ON", CmdSavePage},
    {"F3M12_ON", CmdPrintPage},
    {"F3M13_ON", CmdCloseThumbs},
    {"F5M11_ON", CmdImageOpenFile},
    {"F5M12_ON", CmdOverwriteShown},
    {"F5M13_ON", CmdSaveShownAs},
    {"F5M14_ON", CmdPrintImage},
    {"F5M15_ON", CmdCloseImage},
    {"F5M21_ON", CmdEditImage},
    {"F5M22_ON", CmdMoveShown},
    {"F5M23_ON", CmdCopyShown},
    {"F5M24_ON", CmdDeleteShown},
    {"F5M25_ON", CmdCopyImage},
    {"F5M26_ON", CmdImageColour},
    {"F5M271_ON", CmdTurnShownRight},
    {"F5M272_ON", CmdTurnShownLeft},
    {"F5M273_ON", CmdFlipShown},
    {"F5M31_ON", CmdFullScreen},
    {"F5M32_ON", CmdSlideShow},
    {"F3M281_ON", CmdTurnMarkedRight},
    {"F3M282_ON", CmdTurnMarkedLeft},
    {"F3M283_ON", CmdFlipMarked},
    {"OLECLIENT1_UPDATED", CmdEditedBack},
    {"OWARI_ON", CmdEndProgram},
    {"MAINFORM_QUERYCLOSE", CmdEndProgram},
    {"FORM3_QUERYCLOSE", CmdCloseThumbsWindow},
    {"FORM5_QUERYCLOSE", CmdCloseImageWindow},
    {"FORM2_QUERYCLOSE", CmdCloseNoticeOrView},
    {"F3M361_ON", CmdNone},
    {"F3M362_ON", CmdNone},
    {"FORM7_QUERYCLOSE", CmdNone},
    {"FORM6_QUERYCLOSE", CmdNone},
    {"OLECLIENT2_UPDATED", CmdNone},
    {"OLECLIENT3_UPDATED", CmdNone},
});

// Keys of the image window (stepping, zoom, panning and its close), of its full-screen view
// (stepping, the slide show and the way back) and of the thumbnail window,
// whose page keys act like their menu items only where those are enabled and whose arrows,
// Enter, Space and Delete work the keyboard cursor; Ctrl+W closes either. Every window ends the
// program on Ctrl+Q and opens the manual on F1 (the others close on Ctrl+W as by their close box).
struct KeyCommand {
    std::string_view form; // "" for every window
    int key;
    std::int16_t code;
    std::string_view item; // the menu item that must be enabled, or ""
};

constexpr int kCtrl = ui::vk::WithCtrl;

constexpr auto kKeyCommands = std::to_array<KeyCommand>({
    {"FORM5", ui::vk::Left, CmdKeyPrevious, ""},
    {"FORM5", ui::vk::Back, CmdKeyPrevious, ""},
    {"FORM5", ui::vk::Prior, CmdKeyPrevious, ""},
    {"FORM5", ui::vk::Right, CmdKeyNext, ""},
    {"FORM5", ui::vk::Space, CmdKeyNext, ""},
    {"FORM5", ui::vk::Next, CmdKeyNext, ""},
    {"FORM5", ui::vk::Home, CmdKeyFirst, ""},
    {"FORM5", ui::vk::End, CmdKeyLast, ""},
    {"FORM5", ui::vk::Add, CmdZoomIn, ""},
    {"FORM5", ui::vk::OemPlus, CmdZoomIn, ""},
    {"FORM5", kCtrl | ui::vk::Add, CmdZoomIn, ""},
    {"FORM5", kCtrl | ui::vk::OemPlus, CmdZoomIn, ""},
    {"FORM5", ui::vk::Subtract, CmdZoomOut, ""},
    {"FORM5", kCtrl | ui::vk::Subtract, CmdZoomOut, ""},
    {"FORM5", '0', CmdOriginalSize, ""},
    {"FORM5", 'F', CmdFitScreen, ""},
    {"FORM5", ui::vk::Up, CmdPanUp, ""},
    {"FORM5", ui::vk::Down, CmdPanDown, ""},
    {"FORM5", ui::vk::Escape, CmdCloseImage, ""},
    {"FORM5", kCtrl | 'W', CmdCloseImage, ""},
    {"FORM5", ui::vk::F11, CmdFullScreen, ""},
    {"FORM5FULL", ui::vk::Left, CmdKeyPrevious, ""},
    {"FORM5FULL", ui::vk::Back, CmdKeyPrevious, ""},
    {"FORM5FULL", ui::vk::Prior, CmdKeyPrevious, ""},
    {"FORM5FULL", ui::vk::Right, CmdKeyNext, ""},
    {"FORM5FULL", ui::vk::Next, CmdKeyNext, ""},
    {"FORM5FULL", ui::vk::Home, CmdKeyFirst, ""},
    {"FORM5FULL", ui::vk::End, CmdKeyLast, ""},
    {"FORM5FULL", ui::vk::Space, CmdScreenSpace, ""},
    {"FORM5FULL", 'S', CmdScreenSlides, ""},
    {"FORM5FULL", ui::vk::F11, CmdFullScreen, ""},
    {"FORM5FULL", ui::vk::Escape, CmdScreenEnd, ""},
    {"FORM5FULL", kCtrl | 'Q', CmdEndProgram, ""},
    {"FORM5FULL", ui::vk::F1, CmdNone, ""}, // the manual would open unseen behind the screen
    {"FORM3", ui::vk::Home, CmdPageFirst, "f3m351"},
    {"FORM3", ui::vk::Prior, CmdPagePrevious, "f3m352"},
    {"FORM3", ui::vk::Next, CmdPageNext, "f3m353"},
    {"FORM3", ui::vk::End, CmdPageLast, "f3m354"},
    {"FORM3", kCtrl | 'W', CmdCloseThumbsWindow, ""},
    {"FORM3", ui::vk::Left, CmdCursorLeft, ""},
    {"FORM3", ui::vk::Right, CmdCursorRight, ""},
    {"FORM3", ui::vk::Up, CmdCursorUp, ""},
    {"FORM3", ui::vk::Down, CmdCursorDown, ""},
    {"FORM3", ui::vk::Return, CmdCursorOpen, ""},
    {"FORM3", ui::vk::Space, CmdCursorMark, ""},
    {"FORM3", ui::vk::Delete, CmdCursorDelete, ""},
    {"", kCtrl | 'Q', CmdEndProgram, ""},
    {"", ui::vk::F1, CmdManual, ""},
});

// The wheel turns the thumbnail pages as the previous and next page items do.
std::int16_t thumbWheelCommand(App& app, const ui::Event& e) {
    const bool back = e.wheel > 0;
    return app.tk.menuEnabled(e.window, back ? "f3m352" : "f3m353")
               ? (back ? CmdPagePrevious : CmdPageNext)
               : CmdNone;
}

std::int16_t keyCommandOf(App& app, const ui::Event& e) {
    for (const KeyCommand& k : kKeyCommands)
        if (k.key == e.key && (k.form.empty() || ui::sameName(k.form, e.form)))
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

// The sort menu's two radio groups: the order, and the key. A new sort key is one more item here
// and in the menu template, and its row in kCommands.
using SortGroup = std::span<const std::string_view>;
constexpr std::array<std::string_view, 2> kSortOrders{"f3m361", "f3m362"};
constexpr std::array<std::string_view, 3> kSortKeys{"f3m363", "f3m364", "f3m365"};
constexpr std::array<SortGroup, 2> kSortGroups{SortGroup(kSortOrders), SortGroup(kSortKeys)};

// The group of a sort item's procedure (<ITEM>_ON); empty for any other procedure.
SortGroup sortGroupOf(std::string_view procedure) {
    constexpr std::string_view suffix = "_ON";
    if (!procedure.ends_with(suffix))
        return {};
    const std::string_view item = procedure.substr(0, procedure.size() - suffix.size());
    for (SortGroup group : kSortGroups)
        for (std::string_view member : group)
            if (ui::sameName(member, item))
                return group;
    return {};
}

// The check mark moves to the chosen item within its group.
void moveSortMarks(App& app, ui::Event& e, SortGroup group) {
    for (std::string_view member : group)
        app.tk.setMenuChecked(e.window, member, ui::sameName(member, e.source));
}

} // namespace

void RUNPROCEDURE(App& app, ui::Event& event) {
    const std::string_view procedure = event.procedure;
    if (const auto group = sortGroupOf(procedure); !group.empty())
        moveSortMarks(app, event, group);
    if (event.kind == ui::EventKind::DropFiles) {
        if (event.files.empty())
            return;
        app.core.DroppedPath = pathOfArgument(event.files.front());
        app.core.DroppedOnFolderWindow = procedure == "MAINFORM_DROPFILES";
    }
    std::int16_t code = commandCodeOf(procedure);
    if (event.kind == ui::EventKind::KeyDown) {
        code = keyCommandOf(app, event);
        // As an end signal: the loop of a question or a search under way stops first.
        if (code == CmdEndProgram)
            app.core.EndRequested = true;
    } else if (procedure == "FORM5_WHEEL")
        code = event.wheel > 0 ? CmdZoomIn : CmdZoomOut;
    else if (procedure == "FORM3_WHEEL")
        code = thumbWheelCommand(app, event);
    if (procedure == "FORM7_QUERYCLOSE")
        INFOQUERYCLOSE(app);
    if (event.kind == ui::EventKind::QueryClose) {
        // Every window but the information window is taken down by the main loop's routines.
        if (code == CmdCloseNoticeOrView)
            app.core.CloseRequestWindow = event.window;
        if (code == CmdEndProgram || code == CmdCloseNoticeOrView)
            event.cancel = code;
        else if (code != 0 || procedure == "FORM6_QUERYCLOSE")
            event.cancel = 1; // the confirmation window has no close box of its own
    }
    if (code != 0)
        app.core.CommandCode = code;
}
