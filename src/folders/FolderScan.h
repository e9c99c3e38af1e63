#pragma once
// The scans: which formats can be decoded, the image files of one folder, and the search of a
// folder tree for the folders that hold images.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct App;

// PLUGCHECK: built-in formats always; a plug-in format when its plug-in file is in the program
// folder (names matched ignoring case). Makes the program folder the current directory.
void PLUGCHECK(App& app);

// SCANFILES: the image files of FolderList[FolderIndex] into ImageList, in the order the file
// system gives them; files whose plug-in is missing are counted for the plug-in notice. Makes the
// scanned folder the current directory.
void SCANFILES(App& app);

enum class SearchOutcome { Found, NothingFound, GivenUp };

// Called after each folder examined (no trailing "/"), telling whether it holds images; it lets
// the windows repaint while the search runs.
using SearchProgress = std::function<void(const std::string& folder, bool holdsImages)>;

// SCANTREE: breadth-first search from root (a folder path; "/" searches the whole file system) for
// the folders holding at least one image file. Found: FolderList and FolderCount replaced by the
// sorted result. NothingFound and GivenUp (the error handler ended the search): both unchanged.
SearchOutcome SCANTREE(App& app, const std::string& root, const SearchProgress& progress = {});

// The order of the search result: selection sort on the upper-cased paths, the first smallest
// of the remaining entries winning, the displaced entry moved to the winner's old place.
void sortFolders(std::vector<std::string>& folders);
