#pragma once
// The comment store: one free-text comment per file, keyed by the file's full path (UTF-8 bytes,
// compared exactly), kept in the program folder in the length index "FILNM_LNG", the directory
// "COM_DIR" and the data files "COM_DAT0" to "COM_DAT9". File failures throw PlatformError for
// the error handler. Each routine comes in two forms: on the App, and on the store's state alone
// (for tools that run without windows).
#include "info/InfoState.h"

#include <optional>
#include <string>

struct App;

enum class CommentResult {
    Stored,        // the store was written
    NothingStored, // unchanged text, an empty text where there was none, or no comment to move
    StoreFull,     // a new comment would need an eleventh data file: refused, nothing written
    KeyRefused,    // the path cannot be a key (more than 255 bytes): refused, nothing kept for it
    TooLarge,      // the text or a file of the store is larger than any store holds: refused
};

// What the window layer shows for a refused store (a message box with an OK button, no icon).
struct CommentNotice {
    std::string title;
    std::string text;
};

// The record index of path, or none. Only records with the path's byte length are read.
std::optional<int> COMMENTFIND(const CommentState& store, const std::string& path);
std::optional<int> COMMENTFIND(App& app, const std::string& path);

// The comment of path; empty when there is none or its record is damaged. A lock another
// program holds past the wait throws platform::FolderBusy; the App forms of the look-ups find
// nothing instead (for some seconds, so that a page does not wait once per row).
std::string COMMENTLOAD(const CommentState& store, const std::string& path);
std::string COMMENTLOAD(App& app, const std::string& path);

// Stores, replaces or empties the comment of path.
CommentResult COMMENTSAVE(const CommentState& store, const std::string& path,
                          const std::string& text);
CommentResult COMMENTSAVE(App& app, const std::string& path, const std::string& text);

// Releases the comment of path (its file was deleted).
void COMMENTDROP(const CommentState& store, const std::string& path);
void COMMENTDROP(App& app, const std::string& path);

// Moves the comment of oldPath to newPath (the file was renamed). A newPath that cannot be a key
// releases the comment (KeyRefused): left under the old path it would reach a later file there.
CommentResult COMMENTRENAME(const CommentState& store, const std::string& oldPath,
                            const std::string& newPath);
CommentResult COMMENTRENAME(App& app, const std::string& oldPath, const std::string& newPath);

// Run once at start-up: finishes or undoes a change a crash cut short, removes what such a
// change left, and rebuilds a store whose files disagree (damaged files are kept aside as
// NAME.damaged). The notice tells the user what was rebuilt or refused, once.
std::optional<CommentNotice> COMMENTCHECK(const CommentState& store);
void COMMENTCHECK(App& app);

// The App forms of the changes tell the user once of a rebuild they made.

// The message for a refused result, none for the others; path is the key that was refused.
std::optional<CommentNotice> commentNotice(CommentResult result, const std::string& path);
