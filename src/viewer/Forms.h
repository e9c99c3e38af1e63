#pragma once
// Templates of the individual image window: the form FORM5 and its menu MENU2.
namespace ui {
class Toolkit;
}

inline constexpr unsigned kToolbarFace = 0xC0C0C0; // face colour of the toolbar strip

void registerViewerForms(ui::Toolkit& tk);
