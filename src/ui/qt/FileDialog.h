#pragma once
// The open and save dialogs of the live desk.
#include "ui/Desk.h"

#include <QFileDialog>

namespace ui {

// A file dialog as the system's behaves: the proposed name stands selected in the name box, a
// pattern such as "*.bmp" included, and a name with wildcards chosen there filters the list (as
// the filter of that pattern) instead of naming a file.
// A folder dialog (DialogKind::Folder) opens at the home folder.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget* owner, const DialogRecord& shown);

    void accept() override;
};

} // namespace ui
