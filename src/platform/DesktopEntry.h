#pragma once
// Desktop entries (the ".desktop" files that describe installed applications) and the default
// application of a file type, read from the XDG data and configuration folders.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DesktopEntry {
    std::string id;   // desktop file ID: "org.kde.kolourpaint.desktop"
    std::string path; // the file it was read from
    std::string type, name, icon, exec, tryExec;
    std::vector<std::string> categories; // "Graphics", "RasterGraphics", "Viewer" ...
    bool hidden = false;
};

// $XDG_DATA_HOME (or ~/.local/share) first, then $XDG_DATA_DIRS (or /usr/local/share and
// /usr/share); relative entries are ignored. No trailing "/".
std::vector<std::string> xdgDataDirs();
// $XDG_CONFIG_HOME (or ~/.config) first, then $XDG_CONFIG_DIRS (or /etc/xdg).
std::vector<std::string> xdgConfigDirs();

// The [Desktop Entry] group of a file, string values unescaped. nullopt when the file cannot be
// read or has no such group.
std::optional<DesktopEntry> readDesktopEntry(const std::string& path, const std::string& id);

// The entry of a desktop file ID, from the first applications/ folder that has it (a "-" in the
// ID may stand for a sub-folder).
std::optional<DesktopEntry> findDesktopEntry(const std::string& id);

// The desktop file IDs named as default applications of a MIME type, most preferred first:
// the mimeapps.list files (desktop-specific ones before the general one) of the configuration
// folders, then of the data folders' applications/, then the older defaults.list files.
std::vector<std::string> defaultApplications(const std::string& mimeType);

// An application that can be started: Type=Application, not Hidden, its TryExec and the
// program of its Exec line found.
bool launchable(const DesktopEntry& entry);

// The argument vector of the entry's Exec line for one file: split by the line's quoting rules
// (double quotes with \" \` \$ \\ inside, single quotes, backslash escapes), then field codes
// replaced in each argument (%f %F %u %U: the file, %i: --icon and the icon, %c: the name,
// %k: the entry's file, %%: a percent sign; the deprecated codes are dropped). The file is
// appended when the line names none. nullopt for a line that cannot be parsed (an open quote,
// an unknown field code, nothing to run).
std::optional<std::vector<std::string>> execArguments(const DesktopEntry& entry,
                                                      const std::string& file);

} // namespace platform
