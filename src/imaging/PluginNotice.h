#pragma once
// The plug-in notice window (window 9, form FORM2): the files of the last scanned folder whose
// import plug-in is missing, and a reference to the manual's chapter that tells how to add one.
// A click on that reference opens the manual with the desktop's default application.
#include <cstdint>
#include <string>

struct App;

namespace ui {
class Toolkit;
}

// FORM2: also the template of the copy and move views.
void registerNoticeForms(ui::Toolkit& tk);

namespace imaging {

inline constexpr std::int16_t NoHighlight = 30000;
inline constexpr const char* ManualFile = "ソフトウェア説明書.doc";

struct PluginNoticeState {
    std::int16_t Highlight = NoHighlight; // 1 while the chapter reference is framed
    // Place and size of the chapter reference T3, measured when the window was drawn.
    int X3 = 0, Y3 = 0, W3 = 0, H3 = 0;
    // The left button as the last check over the reference saw it: a click opens the manual once
    // per press.
    bool ButtonWasDown = false;
};

// Layout of a notice for `count` names.
int noticeListHeight(int count);   // the name-list background: (count div 5) x 18 + 80
int noticeRows(int count);         // row of the last name written; 25 beyond 125 names
int noticeWindowHeight(int count); // 18 x rows + 140

// "・ " + name, cut to at most 90 pixels plus "..." when it is wider than 112 pixels in the
// window's current font.
std::string noticeItem(ui::Toolkit& tk, int window, const std::string& name);

// Command 4: creates window 9 when needed, draws the notice for PluginNeededList and shows it
// centred on the screen. Nothing when PluginNoticeCount is 0.
void PLUGINNOTICE(App& app);

// The hover check, run by the main loop while the pointer is over window 9: frames the chapter
// reference under the pointer, unframes it when the pointer leaves, opens the manual on a click.
void NOTICEHOVER(App& app);

// Command 100: destroys window 9; nothing when it is closed already.
void NOTICECLOSE(App& app);

} // namespace imaging
