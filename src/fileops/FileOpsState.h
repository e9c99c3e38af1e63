#pragma once
// State of the file operations: copy, move, delete, rename.
#include <string>

struct FileOpsState {
    std::string OperationText; // "コピー" or "移動" while a copy or move runs
    int CopyIndex = 0;         // the ImageList entry the copy/move loop is working on
    bool RenameOpen = false;   // the rename box EDIT7 is open
};
