/*
 * Finds and reads desktop entries and turns their Exec lines into argument vectors. The XDG
 * variables give ordered folder lists; defaultApplications walks the MIME list files in them for
 * IDs, and findDesktopEntry walks the data folders for the entry of one ID. Both go through
 * readGroup, a small key file parser that keeps the first value of a key. execArguments splits the
 * unescaped Exec text before it replaces field codes, so a file name with blanks or quotes stays
 * one argument. No state is kept between calls: each one reads the environment and the files
 * again.
 */
#include "platform/DesktopEntry.h"

#include "platform/Files.h"
#include "platform/Process.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

namespace platform {

namespace {

using Group = std::map<std::string, std::string>;

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return v && *v ? v : fallback;
}

std::string home() {
    return envOr("HOME", "");
}

// Absolute entries of a ":"-separated list, without trailing "/".
void appendDirs(std::vector<std::string>& out, const std::string& list) {
    std::size_t from = 0;
    // The last piece ends at list.size(), which puts from one past it and ends the loop. An empty
    // list yields one empty piece, dropped below.
    while (from <= list.size()) {
        const std::size_t to = std::min(list.find(':', from), list.size());
        std::string dir = list.substr(from, to - from);
        from = to + 1;
        // The size check keeps "/" itself from becoming empty.
        while (dir.size() > 1 && dir.back() == '/')
            dir.pop_back();
        // Order is preference, so a repeated folder keeps its first place.
        if (!dir.empty() && dir.front() == '/' &&
            std::find(out.begin(), out.end(), dir) == out.end())
            out.push_back(dir);
    }
}

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The escapes of string values: \s \n \t \r \\ (others are kept for the Exec parser).
std::string unescapeValue(const std::string& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept.
        if (v[i] != '\\' || i + 1 == v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            // An Exec value is unescaped twice: \\$ in the file becomes \$ here, and splitCommand
            // then makes it a plain $.
            out += '\\';
            out += c;
        }
    }
    return out;
}

// One group of a key file (untranslated keys only); nullopt when the file cannot be read.
std::optional<Group> readGroup(const std::string& path, const std::string& wanted, bool& found) {
    found = false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Group group;
    bool inside = false;
    std::string line;
    while (std::getline(in, line)) {
        // Trimming also takes the "\r" of files with CRLF line ends.
        const std::string t = trim(line);
        if (t.empty() || t.front() == '#')
            continue;
        if (t.front() == '[') {
            // found stays true once the header was seen. If the group appears twice, its parts are
            // merged.
            inside = t == "[" + wanted + "]";
            found = found || inside;
            continue;
        }
        const std::size_t eq = t.find('=');
        if (!inside || eq == std::string::npos)
            continue;
        const std::string key = trim(t.substr(0, eq));
        // A "[" in the key marks a translation, such as Name[de]. For a repeated key the first
        // value stands.
        if (key.find('[') == std::string::npos && !group.count(key))
            group[key] = trim(t.substr(eq + 1));
    }
    return group;
}

// A missing key and one with an empty value look the same to the callers.
std::string valueOf(const Group& g, const std::string& key) {
    const auto it = g.find(key);
    return it == g.end() ? std::string() : it->second;
}

// Empty items are dropped, so the usual ";" at the end of a list adds nothing.
std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < value.size()) {
        const std::size_t to = std::min(value.find(';', from), value.size());
        const std::string item = trim(value.substr(from, to - from));
        if (!item.empty())
            out.push_back(item);
        from = to + 1;
    }
    return out;
}

// The names of the current desktop, lower-cased, for the desktop-specific list files.
std::vector<std::string> currentDesktops() {
    std::vector<std::string> out;
    for (std::string d : splitList([] {
             // The variable is separated by ":", and swapping that for ";" lets splitList do the
             // work: "ubuntu:GNOME" ends up as "ubuntu" and "gnome".
             std::string v = envOr("XDG_CURRENT_DESKTOP", "");
             std::replace(v.begin(), v.end(), ':', ';');
             return v;
         }())) {
        // tolower is undefined for negative values, hence the unsigned char parameter.
        std::transform(d.begin(), d.end(), d.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        out.push_back(d);
    }
    return out;
}

// The order of the list is the order of preference. Files are not checked for existence here;
// defaultApplications skips those it cannot read.
std::vector<std::string> mimeListFiles() {
    const std::vector<std::string> desktops = currentDesktops();
    std::vector<std::string> files;
    auto add = [&](const std::string& folder) {
        for (const std::string& d : desktops)
            files.push_back(folder + "/" + d + "-mimeapps.list");
        files.push_back(folder + "/mimeapps.list");
    };
    for (const std::string& dir : xdgConfigDirs())
        add(dir);
    for (const std::string& dir : xdgDataDirs())
        add(dir + "/applications");
    for (const std::string& dir : xdgDataDirs())
        files.push_back(dir + "/applications/defaults.list");
    return files;
}

// Candidate paths of an ID below applications/: as it stands, then with leading "-" taken as
// sub-folders ("kde4-foo.desktop" is also "kde4/foo.desktop").
std::vector<std::string> idPaths(const std::string& id) {
    std::vector<std::string> out{id};
    std::string p = id;
    // The changes add up from left to right: "a-b-c.desktop" also gives "a/b-c.desktop" and
    // "a/b/c.desktop", but not "a-b/c.desktop".
    for (std::size_t at = p.find('-'); at != std::string::npos; at = p.find('-', at + 1)) {
        p[at] = '/';
        out.push_back(p);
    }
    return out;
}

// Within double quotes a backslash escapes just these; before another character it stays in the
// text.
bool quotedSpecial(char c) {
    return c == '"' || c == '`' || c == '$' || c == '\\';
}

// The Exec line split into arguments.
std::optional<std::vector<std::string>> splitCommand(const std::string& line) {
    std::vector<std::string> args;
    std::string arg;
    // Kept apart from arg being empty, so that a quoted "" still counts as an argument.
    bool inArg = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '"') {
            // Stops with i on the closing quote, which the outer loop steps over. Text right after
            // it joins the same argument: a"b c"d is one argument, ab cd.
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && quotedSpecial(line[i + 1]))
                    ++i;
                arg += line[i];
            }
            if (i >= line.size())
                return std::nullopt;
        } else if (c == '\'') {
            // Nothing is escaped within single quotes, so the next one closes.
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string::npos)
                return std::nullopt;
            arg += line.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '\\' && i + 1 < line.size()) {
            arg += line[++i];
        } else {
            // A lone backslash at the end of the line also lands here and is kept.
            arg += c;
        }
    }
    if (inArg)
        args.push_back(arg);
    return args;
}

// The list codes (F, U) get the same single file as the others, and the URL codes get it as passed
// in, without conversion.
bool fileCode(char c) {
    return c == 'f' || c == 'F' || c == 'u' || c == 'U';
}

// These expand to nothing but do not make the line invalid, unlike unknown codes.
bool deprecatedCode(char c) {
    return c == 'd' || c == 'D' || c == 'n' || c == 'N' || c == 'v' || c == 'm';
}

// Field codes of one argument; false for an unknown code or a lone "%" at the end.
bool expandCodes(const std::string& arg, const DesktopEntry& e, const std::string& file,
                 std::string& out, bool& namedFile) {
    out.clear();
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '%') {
            out += arg[i];
            continue;
        }
        if (++i == arg.size())
            return false;
        const char c = arg[i];
        if (c == '%') {
            out += '%';
        } else if (fileCode(c)) {
            out += file;
            // Set but not cleared here, so it tells whether any argument so far named the file.
            namedFile = true;
        } else if (c == 'c') {
            out += e.name;
        } else if (c == 'k') {
            out += e.path;
        } else if (c == 'i') {
            // Reached when %i is part of a longer argument; execArguments handles one that stands
            // alone.
            out += e.icon;
        } else if (!deprecatedCode(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::string> xdgDataDirs() {
    std::vector<std::string> dirs;
    appendDirs(dirs, envOr("XDG_DATA_HOME", home() + "/.local/share"));
    appendDirs(dirs, envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    return dirs;
}

std::vector<std::string> xdgConfigDirs() {
    std::vector<std::string> dirs;
    appendDirs(dirs, envOr("XDG_CONFIG_HOME", home() + "/.config"));
    appendDirs(dirs, envOr("XDG_CONFIG_DIRS", "/etc/xdg"));
    return dirs;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path, const std::string& id) {
    bool found = false;
    const std::optional<Group> g = readGroup(path, "Desktop Entry", found);
    // found tells a file without the group from one whose group is empty.
    if (!g || !found)
        return std::nullopt;
    DesktopEntry e;
    e.id = id;
    e.path = path;
    e.type = unescapeValue(valueOf(*g, "Type"));
    e.name = unescapeValue(valueOf(*g, "Name"));
    e.icon = unescapeValue(valueOf(*g, "Icon"));
    e.exec = unescapeValue(valueOf(*g, "Exec"));
    e.tryExec = unescapeValue(valueOf(*g, "TryExec"));
    e.hidden = valueOf(*g, "Hidden") == "true";
    e.categories = splitList(unescapeValue(valueOf(*g, "Categories")));
    return e;
}

std::optional<DesktopEntry> findDesktopEntry(const std::string& id) {
    // An ID is a file name, not a path; sub-folders come in through idPaths alone.
    if (id.empty() || id.find('/') != std::string::npos)
        return std::nullopt;
    for (const std::string& dir : xdgDataDirs())
        for (const std::string& relative : idPaths(id)) {
            const std::string path = dir + "/applications/" + relative;
            // The first file that exists ends the search, even if it has no readable entry. A file
            // in the user's folder thus hides one of the same ID in the system folders.
            if (fileExists(path))
                return readDesktopEntry(path, id);
        }
    return std::nullopt;
}

std::vector<std::string> defaultApplications(const std::string& mimeType) {
    std::vector<std::string> ids;
    for (const std::string& file : mimeListFiles()) {
        bool found = false;
        const std::optional<Group> g = readGroup(file, "Default Applications", found);
        if (!g)
            continue;
        // found is not needed here: without the group the map is empty and adds no IDs. An ID
        // named again later keeps its earlier, more preferred place.
        for (const std::string& id : splitList(valueOf(*g, mimeType)))
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
    }
    return ids;
}

bool launchable(const DesktopEntry& entry) {
    if (entry.type != "Application" || entry.hidden)
        return false;
    if (!entry.tryExec.empty() && !findExecutable(entry.tryExec))
        return false;
    // The file does not matter here, just the program name does. front() is valid because
    // execArguments returns no empty vector.
    const auto args = execArguments(entry, "");
    return args && findExecutable(args->front()).has_value();
}

std::optional<std::vector<std::string>> execArguments(const DesktopEntry& entry,
                                                      const std::string& file) {
    const std::optional<std::vector<std::string>> split = splitCommand(entry.exec);
    if (!split || split->empty())
        return std::nullopt;
    std::vector<std::string> args;
    bool namedFile = false;
    for (const std::string& arg : *split) {
        // A lone %i becomes two arguments, or none when there is no icon, which expandCodes cannot
        // express.
        if (arg == "%i") {
            if (!entry.icon.empty()) {
                args.push_back("--icon");
                args.push_back(entry.icon);
            }
            continue;
        }
        std::string expanded;
        if (!expandCodes(arg, entry, file, expanded, namedFile))
            return std::nullopt;
        // An argument that was just a deprecated code vanishes, while one that is empty for
        // another reason, such as a quoted "" or %c without a name, keeps its place.
        const bool onlyDropped = expanded.empty() && arg.size() == 2 && deprecatedCode(arg[1]);
        if (!onlyDropped)
            args.push_back(expanded);
    }
    // The first argument is the program. It can be empty when Exec starts with a file code and
    // launchable passes an empty file.
    if (args.empty() || args.front().empty())
        return std::nullopt;
    if (!namedFile)
        args.push_back(file);
    return args;
}

} // namespace platform
