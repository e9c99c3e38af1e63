#pragma once
// The size of the drawing area: the dialog RSIZE_INP "幅と高さの入力" (command 400, popup2 item
// m4sel2) and the fit of the whole folder on one page (command 40, popup2 item m4sel1).
#include <string>

struct App;
struct ThumbState;

namespace ui {
class Toolkit;
struct Event;
} // namespace ui

// Registers the dialog's template RSIZE_INP.
void registerAreaForm(ui::Toolkit& tk);

// "( 1 ～ 1004 )": the range text of a side whose maximum is 1004.
std::string areaRangeText(int maximum);

// The dialog's own procedure (RSIZE_INP_START, RSIZE_BTN7_ON, RSIZE_BTN8_ON, RSIZE_INP_END): it
// offers and returns the texts of ThumbState (AreaWidthText ... AreaHeightResult).
void AREADIALOGPROC(App& app, ui::Event& event);

// Asks for a new drawing area; values below 1 or beyond the screen's client area only beep. OK
// with both texts unchanged, and Cancel, change nothing.
void AREADIALOG(App& app);

// The drawing area as large as the screen allows, and the largest square thumbnail, in whole
// pixels from 100 up or down, at which every image of the folder fits on one page; the window
// goes to the top-left corner. The search stays within 1 and the client area's smaller side.
void ONEPAGEFIT(App& app);
