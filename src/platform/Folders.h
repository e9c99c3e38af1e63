#pragma once
// Folders the program makes for itself: its data folder and the private folders of its work files
// and external edits.
#include <string>

namespace platform {

// The user may create and replace files in the folder (write and search rights; false on a
// read-only file system, also for root).
bool mayWriteFolder(const std::string& folder);

// Creates the folder and any missing parents (mode 0700 for the ones it creates); an existing
// folder is fine. Throws PlatformError when one cannot be made.
void makeFolders(const std::string& folder);

// A folder fit to hold this user's private folders: a real folder (not a link) of this user that
// nobody else may write; with shared, also a folder of root that is sticky, such as /tmp, where
// nobody may remove or replace another's entries.
bool isSafeParent(const std::string& folder, bool shared);

// The folder for temporary files, ending with "/": $TMPDIR where it is absolute and safe (above,
// shared allowed), else /tmp. A $TMPDIR passed over is told once on the standard error.
std::string temporaryFolder();

// A new folder only this user may enter (mode 0700) inside parent, named prefix + six random
// characters; its path ends with "/". Throws PlatformError when it cannot be made.
std::string makePrivateFolder(const std::string& parent, const std::string& prefix);

// Marks the folder as in use by this process until removeFolderTree removes it or the process
// ends: a lock on it tells removeStaleFolders of another process to keep it.
void markFolderInUse(const std::string& folder);

// Removes the folders prefix + six characters in parent that a process of this user left: real
// folders of this user, unchanged for a minute, that no running process marks in use.
void removeStaleFolders(const std::string& parent, const std::string& prefix);

// Removes the folder and everything in it, never following a symbolic link: a link in the
// folder's place, or inside it, is not followed (one inside is removed itself). Best effort:
// what cannot go is left, and nothing is reported.
void removeFolderTree(const std::string& folder) noexcept;

} // namespace platform
