/*
 * Keeps named values as lines of one text file in the data folder. SETTINGREAD and SETTINGWRITE
 * take the folder's lock, load the whole file and pass its text to settingIn or withSetting, which
 * touch no file and find a line by the same walk and name test. A platform error ends either call
 * quietly.
 */
#include "folders/Settings.h"

#include "folders/FolderState.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"

namespace {

constexpr const char* kFileName = "settings.ini";

std::string settingsPath(const FolderState& st) {
    return st.Work.dataFolder + kFileName;
}

// Calls each(line, start) for every line of the text, without its line end.
template <class Each> void forEachLine(std::string_view text, Each&& each) {
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without "\n" makes find return npos; the cut to the text's size keeps that
        // line whole.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (!each(text.substr(start, end - start), start))
            return;
        start = end + 1;
    }
}

// The "=" must follow the name at once, so "sort" does not match "sortkey=1".
bool namesLine(std::string_view line, std::string_view name) {
    return line.size() > name.size() && line.starts_with(name) && line[name.size()] == '=';
}

std::string readText(const std::string& path) {
    if (!platform::fileExists(path))
        return {};
    // A failed read throws instead of passing for an empty file, which SETTINGWRITE would replace
    // with its one line.
    const std::vector<std::uint8_t> bytes = platform::readFile(path);
    return {bytes.begin(), bytes.end()};
}

} // namespace

std::optional<std::string> settingIn(std::string_view text, std::string_view name) {
    std::optional<std::string> value;
    forEachLine(text, [&](std::string_view line, std::size_t) {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!namesLine(line, name))
            return true;
        value = std::string(line.substr(name.size() + 1));
        return false;
    });
    return value;
}

// Name and value go in unescaped, so neither may hold a line break.
std::string withSetting(std::string_view text, std::string_view name, std::string_view value) {
    const std::string line = std::string(name) + "=" + std::string(value);
    std::optional<std::size_t> at;
    std::size_t length = 0;
    forEachLine(text, [&](std::string_view l, std::size_t start) {
        if (!namesLine(l, name))
            return true;
        at = start;
        length = l.size();
        return false;
    });
    std::string out(text);
    if (at)
        return out.replace(*at, length, line);
    // Without this, adding b=2 to "a=1" would give "a=1b=2".
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out + line + "\n";
}

std::optional<std::string> SETTINGREAD(const FolderState& st, std::string_view name) {
    try {
        const platform::FolderLock lock(st.Work.dataFolder, platform::FolderLock::Kind::Shared);
        return settingIn(readText(settingsPath(st)), name);
    } catch (const platform::PlatformError&) {
        return std::nullopt;
    }
}

void SETTINGWRITE(const FolderState& st, std::string_view name, std::string_view value) {
    try {
        // Held from the read to the replacement, so that no other SETTINGWRITE's change falls in
        // between and is lost.
        const platform::FolderLock lock(st.Work.dataFolder, platform::FolderLock::Kind::Exclusive);
        platform::removeLeftoverTemps(st.Work.dataFolder, {kFileName});
        const std::string path = settingsPath(st);
        const std::string text = withSetting(readText(path), name, value);
        platform::writeFileAtomic(path, {text.begin(), text.end()});
    } catch (const platform::PlatformError&) {
        // kept for this run only
    }
}
