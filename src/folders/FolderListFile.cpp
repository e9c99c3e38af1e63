#include "folders/FolderListFile.h"

#include "core/App.h"
#include "folders/Recovery.h"
#include "folders/WorkFiles.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t MaxCount = 32767;

void putInt16(std::vector<std::uint8_t>& out, std::int16_t v) {
    auto u = std::uint16_t(v);
    out.push_back(std::uint8_t(u & 0xFF));
    out.push_back(std::uint8_t(u >> 8));
}

std::int16_t getInt16(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::int16_t(std::uint16_t(in[at] | (in[at + 1] << 8)));
}

// Another program may use the same list: one read, or one change read, made and written, holds
// the data folder's lock (never across the error handler's question).
platform::FolderLock listLock(const FolderState& st, platform::FolderLock::Kind kind) {
    return {st.Work.dataFolder, kind};
}

// The file's bytes, or nothing when it is missing or the handler gave the read up.
std::optional<std::vector<std::uint8_t>> readListFile(const FolderState& st) {
    if (!platform::fileExists(st.Work.folderList))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (!platform::retrying(st.OnFileError, [&] {
            const platform::FolderLock lock = listLock(st, platform::FolderLock::Kind::Shared);
            bytes = platform::readFile(st.Work.folderList);
            // No write of the list runs while we hold the lock: a temporary file of one is left
            // by a program that was killed.
            platform::removeLeftoverTemps(st.Work.dataFolder, {"FOLFIL.dat"});
        }))
        return std::nullopt;
    return bytes;
}

// A folder that has taken the list's name cannot be replaced: the user is told, the list lives
// for this run only.
bool nameTakenByFolder(App& app) {
    const std::string& path = app.folders.Work.folderList;
    if (!platform::folderExists(path))
        return false;
    app.tk.messageBox(app.core.WindowHandle[WinFolder],
                      path + " は同じ名前のフォルダがあるので保存出来ません。",
                      "フォルダリストの保存");
    return true;
}

// A damaged list gives way to a new search of the home folder: it is moved aside under a name
// that says so (the next start finds no list and searches without a word) and the user is told
// once. Nothing is said when the move fails: the list is then left as it was.
void setDamagedListAside(App& app) {
    const FolderState& st = app.folders;
    std::string aside = st.Work.folderList + ".damaged";
    bool moved = false;
    try {
        const platform::FolderLock lock = listLock(st, platform::FolderLock::Kind::Exclusive);
        for (int n = 2; platform::fileExists(aside) || platform::folderExists(aside); ++n)
            aside = st.Work.folderList + ".damaged-" + std::to_string(n);
        // Read again under the lock: another program may have written a sound list meanwhile.
        moved = platform::fileExists(st.Work.folderList) &&
                !decodeFolderList(platform::readFile(st.Work.folderList)) &&
                ::rename(st.Work.folderList.c_str(), aside.c_str()) == 0;
    } catch (const platform::PlatformError&) {
        // Another program holds the list: it stays, and is looked at again next time.
    }
    if (moved)
        app.tk.messageBox(app.core.WindowHandle[WinFolder],
                          st.Work.folderList +
                              " が壊れていたので、画像のあるフォルダを探し直します。" + "\r" +
                              "壊れたファイルは " + aside + " として残してあります。",
                          "フォルダリスト");
}

} // namespace

std::vector<std::uint8_t> encodeFolderList(std::int16_t selected,
                                           const std::vector<std::string>& folders) {
    std::size_t count = std::min(folders.size(), MaxCount);
    std::vector<std::uint8_t> out;
    putInt16(out, selected);
    putInt16(out, std::int16_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        // A path never approaches 32767 bytes (PATH_MAX is far below it).
        const std::string& path = folders[i];
        putInt16(out, std::int16_t(path.size()));
        out.insert(out.end(), path.begin(), path.end());
    }
    return out;
}

std::optional<FolderListContent> decodeFolderList(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    FolderListContent content;
    content.selected = getInt16(bytes, 0);
    std::int16_t count = getInt16(bytes, 2);
    if (count < 0)
        return std::nullopt;
    std::size_t at = 4;
    for (int i = 0; i < count; ++i) {
        if (bytes.size() - at < 2)
            return std::nullopt;
        std::int16_t length = getInt16(bytes, at);
        at += 2;
        if (length < 0 || bytes.size() - at < std::size_t(length))
            return std::nullopt;
        content.folders.emplace_back(bytes.begin() + std::ptrdiff_t(at),
                                     bytes.begin() + std::ptrdiff_t(at + std::size_t(length)));
        at += std::size_t(length);
    }
    return content;
}

void FOLDERSAVE(App& app) {
    FolderState& st = app.folders;
    st.FolderIndex = 0;
    if (nameTakenByFolder(app))
        return;
    std::vector<std::string> folders(
        st.FolderList.begin(),
        st.FolderList.begin() +
            std::min<std::ptrdiff_t>(st.FolderCount, std::ptrdiff_t(st.FolderList.size())));
    std::vector<std::uint8_t> bytes = encodeFolderList(0, folders);
    ownFileStep(app, [&] {
        const platform::FolderLock lock = listLock(st, platform::FolderLock::Kind::Exclusive);
        platform::writeFileAtomic(st.Work.folderList, bytes);
    });
}

bool FOLDERLOAD(App& app) {
    FolderState& st = app.folders;
    std::optional<std::vector<std::uint8_t>> bytes = readListFile(st);
    if (!bytes)
        return false;
    std::optional<FolderListContent> content = decodeFolderList(*bytes);
    if (!content) {
        setDamagedListAside(app);
        return false;
    }
    // An empty list counts as none: the search runs again instead of showing nothing for ever.
    if (content->folders.empty())
        return false;
    st.FolderList = std::move(content->folders);
    st.FolderCount = std::int32_t(st.FolderList.size());
    st.FolderIndex = content->selected;
    if (st.FolderIndex < 0 || st.FolderIndex >= st.FolderCount ||
        !platform::folderExists(withoutTrailingSlash(st.FolderList[std::size_t(st.FolderIndex)])))
        st.FolderIndex = 0;
    st.ScanRoot = st.HomeFolder;
    return true;
}

void SELECTIONSAVE(App& app) {
    FolderState& st = app.folders;
    if (st.HomeFolder.empty() || st.ScanRoot != st.HomeFolder)
        return;
    auto index = std::uint16_t(std::int16_t(st.FolderIndex));
    // The list is read again under the lock: another program may have replaced it meanwhile.
    ownFileStep(app, [&] {
        const platform::FolderLock lock = listLock(st, platform::FolderLock::Kind::Exclusive);
        if (!platform::fileExists(st.Work.folderList))
            return;
        std::vector<std::uint8_t> bytes = platform::readFile(st.Work.folderList);
        if (!decodeFolderList(bytes))
            return;
        bytes[0] = std::uint8_t(index & 0xFF);
        bytes[1] = std::uint8_t(index >> 8);
        platform::writeFileAtomic(st.Work.folderList, bytes);
    });
}
