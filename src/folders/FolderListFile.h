#pragma once
// The folder list file "FOLFIL.dat": the selected index and the folders that hold images.
// Little-endian: int16 selected index, int16 count, then per folder int16 byte length and the
// UTF-8 path ending with "/".
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct App;

struct FolderListContent {
    std::int16_t selected = 0;
    std::vector<std::string> folders;
};

// At most 32767 folders fit the file's count; later ones are left out.
std::vector<std::uint8_t> encodeFolderList(std::int16_t selected,
                                           const std::vector<std::string>& folders);
// Nothing for a damaged file: short header, negative count or length, an entry running past the
// end.
std::optional<FolderListContent> decodeFolderList(const std::vector<std::uint8_t>& bytes);

// Writes FolderList and FolderCount (selected index 0) and sets FolderIndex to 0. The file is
// replaced atomically; a save the error handler gives up leaves the old file. A folder of the
// file's name is told to the user and nothing is saved.
void FOLDERSAVE(App& app);

// Replaces FolderList, FolderCount and FolderIndex with the file's content and sets ScanRoot to
// the home folder. False, with nothing changed, when the file is missing, damaged or empty (no
// folder) or the error handler gave the read up.
bool FOLDERLOAD(App& app);

// At exit: stores FolderIndex as the file's selected index, only for a list from the whole-home
// search and only when a sound file is there.
void SELECTIONSAVE(App& app);
