#pragma once
// Folders the program makes for itself: its data folder and the private folder of its work files.
#include <string>

namespace platform {

// The user may create and replace files in the folder (write and search rights; false on a
// read-only file system, also for root).
bool mayWriteFolder(const std::string& folder);

// Creates the folder and any missing parents (mode 0700 for the ones it creates); an existing
// folder is fine. Throws PlatformError when one cannot be made.
void makeFolders(const std::string& folder);

// A new folder only this user may enter (mode 0700) inside parent, named prefix + six random
// characters; its path ends with "/". Throws PlatformError when it cannot be made.
std::string makePrivateFolder(const std::string& parent, const std::string& prefix);

// Removes the folder and everything in it, never following a symbolic link out of it. Best
// effort: what cannot go is left, and nothing is reported.
void removeFolderTree(const std::string& folder) noexcept;

} // namespace platform
