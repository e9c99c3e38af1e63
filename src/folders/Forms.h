#pragma once
// Templates of the folder window (MAINFORM with its menu FORMMENU) and of the notice window FORM4.
namespace ui {
class Toolkit;
}

void registerFolderForms(ui::Toolkit& tk);
