#include "folders/WorkFiles.h"

#include "platform/Error.h"
#include "platform/Folders.h"

#include <cstdio>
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

// The parent of the private work folder: the user's runtime folder where there is a sound one
// (this user's, nobody else's to write, as the base directory rules ask), else the temporary
// folder. A runtime folder passed over is told on the standard error.
std::string workFolderParent() {
    const std::string runtime = absoluteFromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.empty()) {
        if (platform::isSafeParent(runtime, false) && platform::mayWriteFolder(runtime))
            return runtime;
        std::fprintf(stderr,
                     "lumicade: XDG_RUNTIME_DIR %s is not a folder of this user that only this "
                     "user may write; the work files go to the temporary folder\n",
                     runtime.c_str());
    }
    return withoutTrailingSlash(platform::temporaryFolder());
}

constexpr const char* kWorkPrefix = "lumicade-";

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
    const std::string parent = workFolderParent();
    // Work and edit folders of programs that were killed; a running program marks its own in use.
    platform::removeStaleFolders(parent, kWorkPrefix);
    platform::removeStaleFolders(platform::temporaryFolder(), EditFolderPrefix);
    places.workFolder = platform::makePrivateFolder(parent, kWorkPrefix);
    platform::markFolderInUse(places.workFolder);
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
