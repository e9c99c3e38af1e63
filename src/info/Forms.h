#pragma once
// Template of the information window: the form FORM7.
namespace ui {
class Toolkit;
}

void registerInfoForms(ui::Toolkit& tk);
