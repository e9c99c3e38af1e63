#pragma once
// The desktop's Trash, laid out as the freedesktop.org Trash specification says, so that a file
// manager shows what was trashed and can put it back. A file on the home's file system goes into
// the home trash ($XDG_DATA_HOME/Trash); a file on another file system into $topdir/.Trash/$uid
// when the administrator made a safe $topdir/.Trash, else into $topdir/.Trash-$uid; where neither
// can be used, into the home trash by a copy. The information file (original path, deletion time)
// is written before the file moves; a copy is complete in the trash before the original goes.
// The trash's folders are checked once opened and used through their descriptors, so that a
// folder renamed or swapped meanwhile never splits a file from its information file.
#include <ctime>
#include <functional>
#include <string>

namespace platform {

enum class TrashResult {
    Trashed,     // the file lies in a trash
    Gone,        // there was no file to trash in its folder
    Unavailable, // no trash can take it; the file stays where it was
    Stuck,       // its folder or disk refuses changes: neither a trash nor a deletion can take it
};

struct TrashOutcome {
    TrashResult result = TrashResult::Unavailable;
    std::string trashedPath; // Trashed: where the file now lies (the trash's files folder)
    std::string reason;      // Unavailable: why, in words for a log
};

// Moves the file at path into its trash; `when` is the deletion time written into the
// information file (as local time). A failing device (code 27) throws PlatformError for the error
// handler; anything else that stops the move leaves the file and the trash as they were.
TrashOutcome moveToTrash(const std::string& path, std::time_t when = std::time(nullptr));

// Tests act between the information file and the move of a trashing (nullptr: nothing).
void setTrashStepHook(std::function<void()> hook);

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset or relative.
std::string homeTrashFolder();

// A path as the information file keeps it: every byte but letters, digits, "-._~" and "/"
// percent-encoded ("a b/ü" -> "a%20b/%C3%BC").
std::string trashEscape(const std::string& path);

} // namespace platform
