#pragma once
// The open and save dialogs of the live desk.
#include "ui/Desk.h"
#include "ui/qt/Language.h"

#include <QFileDialog>

namespace ui {

// A file dialog as the system's behaves: the proposed name stands selected in the name box, a
// pattern such as "*.bmp" included, and a name with wildcards chosen there filters the list (as
// the filter of that pattern) instead of naming a file.
// A folder dialog (DialogKind::Folder) opens at the home folder. Its title and filters are shown
// in the texts' language (as given without texts).
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, const DialogRecord& shown, const ShownTexts* texts = nullptr);

    void accept() override;
};

} // namespace ui
