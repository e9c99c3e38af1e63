#include "folders/FolderScan.h"

#include "core/App.h"
#include "folders/FolderWindow.h"
#include "folders/ImageFormats.h"
#include "folders/Recovery.h"
#include "folders/SelectionOrder.h"
#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <set>

namespace {

constexpr std::size_t MaxFolders = 32767; // what the folder list file's count can hold
constexpr std::int16_t OperationFolderSearch = 2;

// Folders that cannot be read, or that vanished meanwhile, are passed over without a word.
bool isSkippedFailure(const platform::PlatformError& e) {
    switch (e.sysErrno()) {
    case EACCES:
    case EPERM:
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return true;
    default:
        return false;
    }
}

// Lists a folder under the error handler; an unreadable or vanished folder gives no entries.
// False when the handler gave up.
bool listForScan(const FolderState& st, const std::string& scanPath,
                 std::vector<platform::DirEntry>& entries) {
    entries.clear();
    return platform::retrying(st.OnFileError, [&] {
        try {
            platform::setCurrentFolder(scanPath);
            entries = platform::listFolder(scanPath);
        } catch (const platform::PlatformError& e) {
            if (!isSkippedFailure(e))
                throw;
            entries.clear();
        }
    });
}

std::int16_t field(const std::string& text, std::size_t from, std::size_t length) {
    int value = 0;
    if (text.size() >= from + length)
        std::from_chars(text.data() + from, text.data() + from + length, value);
    return std::int16_t(value);
}

void fillEntry(ImageEntry& entry, const std::string& scanPath, const platform::DirEntry& d,
               int format) {
    entry.folder = scanPath;
    entry.fileName = d.name;
    entry.fileSize = std::int64_t(d.size);
    entry.year = field(d.dateText, 0, 4);
    entry.month = field(d.dateText, 5, 2);
    entry.day = field(d.dateText, 8, 2);
    entry.hour = field(d.timeText, 0, 2);
    entry.minute = field(d.timeText, 3, 2);
    entry.second = field(d.timeText, 6, 2);
    entry.mark = 0;
    entry.format = std::uint8_t(format);
}

void addImage(FolderState& st, const std::string& scanPath, const platform::DirEntry& d,
              int format) {
    if (std::size_t(st.ImageCount) == st.ImageList.size())
        st.ImageList.resize(std::max<std::size_t>(st.ImageList.size() * 2, 1001));
    fillEntry(st.ImageList[std::size_t(st.ImageCount)], scanPath, d, format);
    ++st.ImageCount;
}

// Besides the waste basket's folders, hidden ones (".cache", ".local" …: caches, the Trash and
// programs' data) are passed over; a root the user picked is searched whatever its name.
// One entry of the folder SCANFILES reads: listed, counted as needing its plug-in, or passed over.
void takeEntry(FolderState& st, const std::string& scanPath, const platform::DirEntry& d,
               std::vector<std::string>& needed) {
    if (d.isFolder || d.size == 0 || isWorkFileBaseName(platform::baseName(d.name)))
        return;
    const int format = CLASSIFY(platform::formatExtension(d.name));
    if (format == 0)
        return;
    if (st.LoaderAvailable[std::size_t(format)] == 1)
        addImage(st, scanPath, d, format);
    else
        needed.push_back(d.name);
}

// The image files of a folder into ImageList as the folder is read, under the error handler (a
// retry starts the list again); an unreadable or vanished folder gives none. False when the
// handler gave up.
bool scanImages(FolderState& st, const std::string& scanPath, std::vector<std::string>& needed) {
    return platform::retrying(st.OnFileError, [&] {
        st.ImageCount = 0;
        needed.clear();
        try {
            platform::setCurrentFolder(scanPath);
            platform::forEachFileEntry(
                scanPath, [&](const platform::DirEntry& d) { takeEntry(st, scanPath, d, needed); });
        } catch (const platform::PlatformError& e) {
            if (!isSkippedFailure(e))
                throw;
            st.ImageCount = 0;
            needed.clear();
        }
    });
}

bool isSkippedFolderName(const std::string& name) {
    return name.empty() || name.front() == '.' || name == "RECYCLED" || name == "Recycled" ||
           name == "recycled";
}

// Whether a file entry makes its folder one that holds images: any size, any plug-in.
bool countsAsImage(const std::string& name) {
    if (isWorkFileBaseName(platform::baseName(name)))
        return false;
    return extensionPosition(platform::formatExtension(name)) != 0;
}

struct SearchLists {
    std::vector<std::string> next;  // sub-folders of the level being searched
    std::vector<std::string> found; // folders holding images, ending with "/"
    // Real folders searched so far: links to folders are followed, each folder searched once.
    std::set<platform::FolderIdentity> visited;
};

// One folder of the search; false when the error handler gave the search up.
bool searchFolder(App& app, const std::string& folder, SearchLists& lists,
                  const SearchProgress& progress) {
    std::string scanPath = folder + "/";
    const auto identity = platform::folderIdentity(scanPath);
    if (identity && !lists.visited.insert(*identity).second)
        return true; // reached again through a link: no loops, no folder found twice
    std::vector<platform::DirEntry> entries;
    if (!listForScan(app.folders, scanPath, entries))
        return false;
    bool imageFound = false;
    for (const platform::DirEntry& d : entries) {
        if (d.isFolder) {
            if (!isSkippedFolderName(d.name))
                lists.next.push_back(scanPath + d.name);
        } else if (!imageFound && countsAsImage(d.name)) {
            imageFound = true;
            lists.found.push_back(scanPath);
        }
    }
    if (progress)
        progress(folder.empty() ? "/" : folder, imageFound);
    return true;
}

// False when the error handler gave the search up.
bool searchLevels(App& app, const std::string& root, SearchLists& lists,
                  const SearchProgress& progress) {
    std::vector<std::string> level{root};
    for (;;) {
        lists.next.clear();
        // A folder that no longer exists fails its listing and is passed over.
        for (const std::string& folder : level) {
            // An end signal gives the search up: the program is to end now, not when it is done.
            if (app.core.EndRequested || !searchFolder(app, folder, lists, progress))
                return false;
        }
        if (lists.next.empty())
            return true;
        level.swap(lists.next);
    }
}

// The files of a user's plug-in folder, which is optional: one that is missing or cannot be read
// adds nothing.
void addUserPlugins(std::set<std::string>& present, const std::string& folder) {
    try {
        if (!platform::canListFolder(folder))
            return;
        for (const platform::DirEntry& d : platform::listFolder(folder)) {
            if (!d.isFolder)
                present.insert(lowerAscii(d.name));
        }
    } catch (const platform::PlatformError&) {
    }
}

} // namespace

void PLUGCHECK(App& app) {
    FolderState& st = app.folders;
    std::fill(st.LoaderAvailable.begin() + 1, st.LoaderAvailable.begin() + 5, 1);
    std::vector<platform::DirEntry> entries;
    // Given up (the program folder went away): the plug-ins stay as they were found last.
    if (!RETRYING(app, [&] {
            platform::setCurrentFolder(st.Work.programFolder);
            entries = platform::listFolder(st.Work.programFolder);
        }))
        return;
    std::set<std::string> present;
    for (const platform::DirEntry& d : entries) {
        if (!d.isFolder)
            present.insert(lowerAscii(d.name));
    }
    for (std::size_t i = 1; i < st.Work.pluginFolders.size(); ++i)
        addUserPlugins(present, st.Work.pluginFolders[i]);
    for (const FormatRecord& f : FormatTable)
        if (!f.plugin.empty())
            st.LoaderAvailable[std::size_t(f.code)] = present.count(lowerAscii(f.plugin)) != 0;
}

void SCANFILES(App& app) {
    FolderState& st = app.folders;
    st.ImageCount = 0;
    if (st.FolderIndex < 0 || std::size_t(st.FolderIndex) >= st.FolderList.size()) {
        st.CurrentFolder.clear();
        return;
    }
    const std::string& entry = st.FolderList[std::size_t(st.FolderIndex)];
    st.CurrentFolder = entry.substr(0, entry.empty() ? 0 : entry.size() - 1);
    if (!st.CurrentFolder.empty() && !platform::folderExists(st.CurrentFolder))
        return;
    std::string scanPath = st.CurrentFolder + "/";
    std::vector<std::string> needed;
    if (!scanImages(st, scanPath, needed)) {
        st.ImageCount = 0;
        return;
    }
    if (!needed.empty()) {
        st.PluginNoticeCount = std::int32_t(needed.size());
        st.PluginNeededList = std::move(needed);
        st.PluginNoticeFolder = st.CurrentFolder;
        showPluginNeededMessage(app, st.PluginNoticeCount);
    } else if (st.CurrentFolder == st.PluginNoticeFolder) {
        st.PluginNoticeCount = 0;
    }
}

SearchOutcome SCANTREE(App& app, const std::string& root, const SearchProgress& progress) {
    app.core.OperationCode = OperationFolderSearch;
    // "/" and "" name the file-system root; other roots lose any trailing "/".
    std::string start = root;
    while (!start.empty() && start.back() == '/')
        start.pop_back();
    SearchLists lists;
    if (!searchLevels(app, start, lists, progress))
        return SearchOutcome::GivenUp;
    if (lists.found.empty())
        return SearchOutcome::NothingFound;
    sortFolders(lists.found);
    if (lists.found.size() > MaxFolders)
        lists.found.resize(MaxFolders);
    FolderState& st = app.folders;
    st.FolderList = std::move(lists.found);
    st.FolderCount = std::int32_t(st.FolderList.size());
    return SearchOutcome::Found;
}

void sortFolders(std::vector<std::string>& folders) {
    std::vector<std::string> keys(folders.size());
    for (std::size_t i = 0; i < folders.size(); ++i)
        keys[i] = upperAscii(folders[i]);
    applyOrder(folders, selectionOrder(folders.size(), [&](std::size_t a, std::size_t b) {
                   return keys[a] < keys[b];
               }));
}
