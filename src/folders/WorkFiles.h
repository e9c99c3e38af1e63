#pragma once
// Where the program's files live, and the home folder that stands for the whole-drive search.
#include "folders/FolderState.h"

#include <string>

// The name of the image window's edit folders in the temporary folder, before six random
// characters; they are marked in use while their program runs, like the work folder.
inline constexpr const char* EditFolderPrefix = "lumicade-edit-";

// The three places of the program's files, each ending with "/".
struct FileLocations {
    std::string programFolder; // what ships: the program, plug-ins, delivered bitmaps, manual
    std::string dataFolder;    // FOLFIL.dat and the comment store
    std::string workFolder;    // the short-lived work files
    std::string userPlugins;   // plug-ins a user added; empty when there is no such place

    // Everything in one folder (a program folder the user may write, or a test's folder).
    static FileLocations allIn(const std::string& folder);
};

// Where FOLFIL.dat and the comment store live for a program in programFolder: beside it when the
// user may write there, else in the user's data folder (created here when missing).
std::string dataFolderFor(const std::string& programFolder);

// The locations for a program in programFolder: data beside the program when the user may write
// there, else in $XDG_DATA_HOME/lumicade/ (created here); work files in a new private folder of
// this process under $XDG_RUNTIME_DIR or the temporary folder. Work and edit folders that killed
// programs left are removed first. Throws PlatformError when no work folder can be made.
FileLocations locateFiles(const std::string& programFolder);

// $XDG_DATA_HOME/lumicade/ ($HOME/.local/share/lumicade/ by default); empty without either.
std::string userDataFolder();

WorkFiles makeWorkFiles(const FileLocations& places);
WorkFiles makeWorkFiles(const std::string& programFolder);

// The user's home folder from $HOME without its trailing "/" ("/" when it is the root or unset).
std::string homeFolderFromEnvironment();

// A folder path without its trailing "/" ("/" itself stays "/").
std::string withoutTrailingSlash(const std::string& folder);

// Sets the work-file paths and the home folder; run once at start-up before any folder routine.
void initFolderPaths(FolderState& st, const FileLocations& places, const std::string& homeFolder);
void initFolderPaths(FolderState& st, const std::string& programFolder,
                     const std::string& homeFolder);

// Removes the private work folder with whatever work files it holds (every end of the program,
// the fatal path included). A work folder that is the program folder itself is left alone: there
// only the work files go.
void removeWorkFolder(const WorkFiles& w) noexcept;
