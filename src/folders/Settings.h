#pragma once
// The user's settings, "settings.ini" in the data folder beside FOLFIL.dat: one "name=value" a
// line. Lines of names this program does not know stay as they are, for other versions.
#include <optional>
#include <string>
#include <string_view>

struct FolderState;

// The value of a name in the file's text, or nothing; the first line of the name counts.
std::optional<std::string> settingIn(std::string_view text, std::string_view name);

// The text with the name's line holding the value: replaced where it was, else added at the end.
std::string withSetting(std::string_view text, std::string_view name, std::string_view value);

// The stored value of a name; nothing when the file or the name is missing or cannot be read.
std::optional<std::string> SETTINGREAD(const FolderState& st, std::string_view name);

// Stores the value under the data folder's lock, the file replaced atomically. A setting that
// cannot be stored (a read-only or full disk) holds for this run only; nothing is said.
void SETTINGWRITE(const FolderState& st, std::string_view name, std::string_view value);
