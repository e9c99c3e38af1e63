#pragma once
// File-system stand-ins. Paths are the bytes the file system gave (UTF-8 where valid); every
// failure that the error handler knows throws PlatformError with its code.
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

struct LocalTime { // local time, as the system shows it
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int dayOfWeek = 0; // 0 = Sunday
};

struct FileTimes {
    LocalTime modified;
    LocalTime accessed;
    std::optional<LocalTime> created; // birth time where the file system keeps one
};

// One entry of a directory enumeration, in the text form the scans read by position.
struct DirEntry {
    std::string name;     // no folder part
    std::string sizeText; // decimal bytes; "0" for folders
    std::string dateText; // "2005/03/07"
    std::string timeText; // "09:05:00"
    std::string attrText; // "D--": folder, read-only ("R"), archive ("A"); "-" where absent
    std::uint64_t size = 0;
    bool isFolder = false;
    bool isSymlink = false; // the entry itself is a symbolic link (the other fields: its target)
};

// The folder of the running executable, ending with "/".
std::string programFolder();

bool fileExists(const std::string& path);      // a regular file of exactly that name
bool folderExists(const std::string& path);    // a folder (symbolic links followed)
bool isReadOnly(const std::string& path);      // the file exists and the user may not write it
bool canListFolder(const std::string& folder); // the user may read and enter the folder
// The real folder behind a path (symbolic links followed): its device and inode. Nothing when the
// path names no folder that can be examined.
struct FolderIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const FolderIdentity&, const FolderIdentity&) = default;
};
std::optional<FolderIdentity> folderIdentity(const std::string& path);
std::uint64_t fileSize(const std::string& path);
FileTimes fileTimes(const std::string& path);

// Entries of a folder in the order the file system returns them ("." and ".." left out).
std::vector<DirEntry> listFolder(const std::string& folder);

// The same entries handed to `each` one at a time, without the test of the user's write access
// (attrText never says "R"): a folder of a hundred thousand pictures is read with one status
// call per file and without a list of all its entries.
void forEachFileEntry(const std::string& folder, const std::function<void(const DirEntry&)>& each);

void setCurrentFolder(const std::string& folder);

std::vector<std::uint8_t> readFile(const std::string& path);
// When written data must be on the disk: before the call returns (Synced), or at the caller's
// syncFileSystemOf (Deferred: a batch of copies then costs one flush instead of one per file;
// the program's short-lived work files need none). A Deferred copy that replaces an existing
// file is still flushed before the rename, so that a crash never leaves the name with neither
// the old nor the new contents.
enum class Durability { Synced, Deferred };

// Replaces the file atomically: a temporary file in the same folder, then rename over it.
void writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     Durability durability = Durability::Synced);
// The same for a file made of parts written one after the other, so that a large file needs no
// copy of itself in memory.
void writeFileAtomic(const std::string& path, std::span<const std::span<const std::uint8_t>> parts,
                     Durability durability = Durability::Synced);

// Creates the file anew (an old file of the name is removed first; a link is never followed),
// writes the bytes and flushes them to the disk before returning.
void writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes, unsigned mode);

// Removes the temporary files that writeFileAtomic, cut short, left beside the given names in
// folder. Only for a caller that holds the folder's lock (FolderLock), while every write of
// those names runs under its exclusive form: then none of them is still being written.
void removeLeftoverTemps(const std::string& folder, const std::vector<std::string>& names);

// Copies contents, mode and time stamps into a temporary file beside the target, then renames it
// over; on failure the temporary file is removed and an existing target is left as it was.
void copyFile(const std::string& from, const std::string& to,
              Durability durability = Durability::Synced);
// Flushes everything written to the file system that holds the folder (every file system when the
// folder cannot be read); a write-back failure throws, so that nothing whose copy may be lost is
// deleted.
void syncFileSystemOf(const std::string& folder);
void deleteFile(const std::string& path);
// Never replaces an existing file: a taken name is refused (code 55).
void renameFile(const std::string& from, const std::string& to);
// Renames an entry of a folder; a new name that is empty, ".", ".." or holds "/" is refused
// (code 55) before the file system is asked.
void renameInFolder(const std::string& folder, const std::string& oldName,
                    const std::string& newName);

// Path helpers: the folder part ends with "/"; the extension starts at the first "." of the
// file-name part and includes it.
std::string fileNamePart(const std::string& path);
std::string folderPart(const std::string& path);
// All three look only at the file-name part of what they are given.
std::string baseName(const std::string& fileName);
std::string extension(const std::string& fileName);
// The extension that tells a file's format: from the last "." on, so "photo.2005.jpg" is a JPEG
// file while its shown extension stays ".2005.jpg".
std::string formatExtension(const std::string& fileName);

// "2005/03/07" and "09:05:00" for a local time.
std::string dateTextOf(const LocalTime& t);
std::string timeTextOf(const LocalTime& t);

} // namespace platform
