#include "folders/WorkFiles.h"

#include <cstdlib>

WorkFiles makeWorkFiles(const std::string& programFolder) {
    WorkFiles w;
    w.programFolder = programFolder;
    w.folderList = programFolder + "FOLFIL.dat";
    w.iconBmp = programFolder + "icbmp1.bmp";
    w.iconJpg = programFolder + "icjpg1.bmp";
    w.iconOther = programFolder + "icoth1.bmp";
    w.pluginBitmap = programFolder + "plugin1.bmp";
    w.workIn = programFolder + "WK@IN_F1.BMP";
    w.workOut = programFolder + "WK@OT_F1.BMP";
    w.editData = programFolder + "user@example.com";
    w.commentNames = programFolder + "FILNM_LNG";
    w.commentDir = programFolder + "COM_DIR";
    w.commentData = programFolder + "COM_DAT";
    return w;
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

void initFolderPaths(FolderState& st, const std::string& programFolder,
                     const std::string& homeFolder) {
    st.Work = makeWorkFiles(programFolder);
    st.HomeFolder = withoutTrailingSlash(homeFolder);
}
