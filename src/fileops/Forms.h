#pragma once
// Template of the copy and move confirmation window FORM6.
namespace ui {
class Toolkit;
}

void registerFileOpsForms(ui::Toolkit& tk);
