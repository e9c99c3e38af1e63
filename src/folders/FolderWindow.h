#pragma once
// The folder window: its folder list, the two folder searches and the open-folder button.
#include <string>

struct App;

// FOLDERCOMBO: FolderList into COMBO1, the window sized to the widest folder and moved to (0, 0),
// item FolderIndex selected, the title with the folder count. An empty list shows the empty-folder
// message instead.
void FOLDERCOMBO(App& app);

// While it lives, a wait for a folder lock that another program holds shows the wait notice
// with the folder, keeps the windows painted, and ends at an end request. One at a time.
class LockWaitNotice {
public:
    explicit LockWaitNotice(App& app);
    ~LockWaitNotice();
    LockWaitNotice(const LockWaitNotice&) = delete;
    LockWaitNotice& operator=(const LockWaitNotice&) = delete;
};

// SEARCHALL: the whole-home search with its wait notice; a result is saved and shown.
void SEARCHALL(App& app);

// OPENFOLDER: searches the folder picked in the folder dialog; the home folder reloads the saved
// list.
void OPENFOLDER(App& app);
// The same for a folder given without the dialog (the command line, a drop on the folder window).
void OPENFOLDERAT(App& app, const std::string& folder);

// Makes the folder (with or without its trailing "/") the one shown when the folder list holds
// it: selected in COMBO1 and shown, unless it is already the selected one. False when the list
// does not hold it.
bool SELECTFOLDER(App& app, const std::string& folder);

// -1, or 0 while the pointer is over the open-folder button.
int ICONHIT(App& app);

// The tool tip and the looks of the open-folder button while the pointer stays on it.
void ICONHOVER(App& app);

// The messages of the scans.
void showEmptyFolderMessage(App& app, const std::string& title);
void showPluginNeededMessage(App& app, int count);
