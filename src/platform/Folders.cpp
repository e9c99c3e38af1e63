#include "platform/Folders.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool mayWriteFolder(const std::string& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void makeFolders(const std::string& folder) {
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (path.empty() || path == "/")
            continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            throwErrno("mkdir", path);
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        throwErrno("stat", folder);
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        throwErrno("mkdir", folder);
    }
}

std::string makePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string base = parent;
    if (base.empty() || base.back() != '/')
        base += '/';
    std::vector<char> name(base.begin(), base.end());
    for (char c : prefix + "XXXXXX")
        name.push_back(c);
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) // mkdtemp makes it with mode 0700
        throwErrno("mkdtemp", base + prefix);
    return std::string(name.data()) + "/";
}

namespace {

int removeEntry(const char* path, const struct stat*, int kind, struct FTW*) {
    if (kind == FTW_DP)
        ::rmdir(path);
    else
        ::unlink(path);
    return 0;
}

} // namespace

void removeFolderTree(const std::string& folder) noexcept {
    if (folder.empty())
        return;
    ::nftw(folder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace platform
