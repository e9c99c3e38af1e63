#pragma once
// Templates of the windows and menus that start-up creates: the folder window MAINFORM with its
// menu FORMMENU, the notice window FORM4, and the popup menus MENU3 and MENU4.

namespace ui {
class Toolkit;
}

void registerCoreForms(ui::Toolkit& tk);
