#pragma once
// State of the file operations: copy, move, delete, rename, and the context menu.
#include <cstdint>
#include <string>

struct FileOpsState {
    std::string OperationText; // "コピー" or "移動" while a copy or move runs
    int CopyIndex = 0;         // the ImageList entry the copy/move loop is working on
    bool RenameOpen = false;   // the rename box EDIT7 is open

    // Copy and move.
    int OwnerWindow = 0;           // window number owning the dialogs: 3 or 5
    std::string SourceFolder;      // folder of ImageList entry 0, ending with "/"
    std::string DestinationFolder; // the chosen folder, ending with "/"
    std::uint8_t OverwriteAll = 0; // 1 after "全て上書き": no more questions this run
    std::uint8_t Enlarged = 0;     // 1 once FORM6 was grown to show its buttons
    bool Cancelled = false;        // result of the last COPYMOVE
    std::string SourcePath;        // paths and pixel sizes of the question shown, for the
    std::string DestinationPath;   // actual-size views 30 and 31
    int SourceWidth = 0, SourceHeight = 0;
    int DestinationWidth = 0, DestinationHeight = 0;

    // Delete.
    std::int32_t DeleteCount = 0; // entries still to be handled by the delete loop
    // Deleting for good where no trash takes a file, asked once per delete operation:
    // 0 not asked yet, 1 agreed, 2 refused.
    std::uint8_t PermanentAnswer = 0;

    // Rename.
    int RenameIndex = 0; // the ImageList entry EDIT7 renames

    // The answer byte: 6 after the context menu was dismissed, 0 after a command ran.
    std::uint8_t AnswerByte = 0;
};
