#pragma once
// Templates of the thumbnail window: the form FORM3 and its menu MENU1.
namespace ui {
class Toolkit;
}

void registerThumbForms(ui::Toolkit& tk);
