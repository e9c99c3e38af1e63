#include "folders/WorkFiles.h"

#include "platform/Error.h"
#include "platform/Folders.h"

#include <cstdlib>

namespace {

// An environment variable that names an absolute path, without its trailing "/"; empty else
// (the base directory rules ignore relative paths).
std::string absoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return withoutTrailingSlash(value);
}

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

// The parent of the private work folder: the user's runtime folder where there is one.
std::string workFolderParent() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const std::string folder = absoluteFromEnvironment(name);
        if (!folder.empty() && platform::mayWriteFolder(folder))
            return folder;
    }
    return "/tmp";
}

} // namespace

FileLocations FileLocations::allIn(const std::string& folder) {
    return {folder, folder, folder, {}};
}

std::string userDataFolder() {
    std::string base = absoluteFromEnvironment("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = absoluteFromEnvironment("HOME");
        if (home.empty())
            return {};
        base = withSlash(home) + ".local/share";
    }
    return withSlash(base) + "lumicade/";
}

std::string dataFolderFor(const std::string& programFolder) {
    const std::string user = userDataFolder();
    if (platform::mayWriteFolder(programFolder) || user.empty())
        return programFolder;
    try {
        platform::makeFolders(user);
    } catch (const platform::PlatformError&) {
        // The first save reports it through the error handler, where the user sees it.
    }
    return user;
}

FileLocations locateFiles(const std::string& programFolder) {
    FileLocations places;
    places.programFolder = programFolder;
    const std::string user = userDataFolder();
    places.userPlugins = user.empty() ? std::string() : user + "plugins/";
    places.dataFolder = dataFolderFor(programFolder);
    places.workFolder = platform::makePrivateFolder(workFolderParent(), "lumicade-");
    return places;
}

WorkFiles makeWorkFiles(const FileLocations& places) {
    WorkFiles w;
    w.programFolder = places.programFolder;
    w.dataFolder = places.dataFolder;
    w.workFolder = places.workFolder;
    w.pluginFolders = {places.programFolder};
    if (!places.userPlugins.empty() && places.userPlugins != places.programFolder)
        w.pluginFolders.push_back(places.userPlugins);
    w.folderList = places.dataFolder + "FOLFIL.dat";
    w.iconBmp = places.programFolder + "icbmp1.bmp";
    w.iconJpg = places.programFolder + "icjpg1.bmp";
    w.iconOther = places.programFolder + "icoth1.bmp";
    w.pluginBitmap = places.programFolder + "plugin1.bmp";
    w.workIn = places.workFolder + "WK@IN_F1.BMP";
    w.workOut = places.workFolder + "WK@OT_F1.BMP";
    w.editData = places.workFolder + "user@example.com";
    return w;
}

WorkFiles makeWorkFiles(const std::string& programFolder) {
    return makeWorkFiles(FileLocations::allIn(programFolder));
}

std::string withoutTrailingSlash(const std::string& folder) {
    std::string out = folder;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

std::string homeFolderFromEnvironment() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0')
        return "/";
    return withoutTrailingSlash(home);
}

void initFolderPaths(FolderState& st, const FileLocations& places, const std::string& homeFolder) {
    st.Work = makeWorkFiles(places);
    st.HomeFolder = withoutTrailingSlash(homeFolder);
}

void initFolderPaths(FolderState& st, const std::string& programFolder,
                     const std::string& homeFolder) {
    initFolderPaths(st, FileLocations::allIn(programFolder), homeFolder);
}

void removeWorkFolder(const WorkFiles& w) noexcept {
    if (w.workFolder.empty() || w.workFolder == w.programFolder || w.workFolder == w.dataFolder)
        return;
    platform::removeFolderTree(w.workFolder);
}
