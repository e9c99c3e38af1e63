/*
 * Makes, marks and removes the program's private folders. makePrivateFolder creates one with a
 * random ending, and markFolderInUse keeps a descriptor with a shared lock on it in a registry of
 * the process. removeStaleFolders takes a folder only when it gets the exclusive lock, which fails
 * while any process holds that mark; the system drops the marks of a process that ends. Removal
 * works through open descriptors and does not follow links, so it stays inside the folder it began
 * with.
 */
#include "platform/Folders.h"

#include "platform/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int kMaxDepth = 64;      // deeper than any folder the program makes
constexpr time_t kStaleAfter = 60; // seconds a left folder stays untouched before it goes

// "/tmp//" becomes "/tmp", while "/" stays. The registry uses this form as its key, so marking and
// releasing agree with or without a slash. It also matters for links: with a slash at the end,
// lstat would look at the link's target.
std::string withoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folders this process marked in use, each with the descriptor that holds its lock.
struct InUse {
    std::mutex mutex;
    std::map<std::string, int> folders;
};

InUse& inUse() {
    static InUse registry;
    return registry;
}

// Closing the descriptor gives up the shared lock. A folder that was not marked is passed over.
void releaseInUse(const std::string& folder) {
    InUse& registry = inUse();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    const auto it = registry.folders.find(folder);
    if (it == registry.folders.end())
        return;
    ::close(it->second);
    registry.folders.erase(it);
}

std::vector<std::string> entriesOf(int dirFd) {
    std::vector<std::string> names;
    // closedir also closes the descriptor it reads from, so it gets a copy and the caller's stays
    // open. The names are collected first, so that removing entries cannot disturb the reading.
    const int copy = ::dup(dirFd);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* d = ::readdir(dir)) {
        const std::string name = d->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Everything inside the open folder, through descriptors: a name swapped for a link meanwhile
// is unlinked, never entered.
void removeContents(int dirFd, int depth) {
    for (const auto& name : entriesOf(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd, name.c_str(), 0);
            continue;
        }
        const int sub =
            ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        // Below the limit nothing is emptied; the unlinkat that follows then fails on a folder
        // with contents, and it stays with the folders above it.
        if (depth < kMaxDepth)
            removeContents(sub, depth + 1);
        ::close(sub);
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

// Accepts just the names mkdtemp can have made: with the prefix "work-", "work-a8Kx2Q" fits, while
// "work-a8Kx2" and "work-a8Kx.Q" do not.
bool isStaleName(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

} // namespace

bool mayWriteFolder(const std::string& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void makeFolders(const std::string& folder) {
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        // Each round goes one slash further: "/a/b" gives "/a", then "/a/b". The search starts
        // behind the last slash found, so the leading one is skipped.
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (path.empty() || path == "/")
            continue;
        // EEXIST also comes when a plain file has the name; the stat after the loop finds that out
        // for the last part.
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

bool isSafeParent(const std::string& folder, bool shared) {
    struct stat st {};
    if (folder.empty() || ::lstat(withoutSlash(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Owner alone is not enough: with write rights for the group or others, somebody else could
    // swap the entries.
    const bool own = st.st_uid == ::getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    const bool sharedSticky = shared && st.st_uid == 0 && (st.st_mode & S_ISVTX) != 0;
    return own || sharedSticky;
}

std::string temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp == nullptr || *tmp == '\0')
        return "/tmp/";
    const std::string folder = withoutSlash(tmp);
    if (folder.front() == '/' && isSafeParent(folder, true) && mayWriteFolder(folder))
        return folder == "/" ? folder : folder + "/";
    // The message comes once per process, however often the folder is asked for.
    static std::once_flag told;
    std::call_once(told, [&] {
        std::fprintf(stderr,
                     "lumicade: TMPDIR %s is not a folder of this user that only this user may "
                     "write; /tmp is used instead\n",
                     folder.c_str());
    });
    return "/tmp/";
}

std::string makePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::string base = parent;
    if (base.empty() || base.back() != '/')
        base += '/';
    // mkdtemp writes the random characters over the six X in place, so it needs a writable buffer
    // that ends with a zero.
    std::vector<char> name(base.begin(), base.end());
    for (char c : prefix + "XXXXXX")
        name.push_back(c);
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) // mkdtemp makes it with mode 0700
        throwErrno("mkdtemp", base + prefix);
    return std::string(name.data()) + "/";
}

void markFolderInUse(const std::string& folder) {
    const std::string path = withoutSlash(folder);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // Fails when another process is just removing the folder under its exclusive lock; the folder
    // is then left unmarked rather than waited for.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    InUse& registry = inUse();
    const std::lock_guard<std::mutex> hold(registry.mutex);
    // A folder marked before keeps its first descriptor and lock; the second descriptor is closed.
    if (!registry.folders.emplace(path, fd).second)
        ::close(fd);
}

void removeStaleFolders(const std::string& parent, const std::string& prefix) {
    const int parentFd = ::open(withoutSlash(parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const time_t now = std::time(nullptr);
    for (const auto& name : entriesOf(parentFd)) {
        struct stat st {};
        // The minimum age protects a folder that another process has created but not yet marked:
        // for that moment no lock speaks for it.
        if (!isStaleName(name, prefix) ||
            ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || now - st.st_mtime < kStaleAfter)
            continue;
        const int fd =
            ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) { // no running process marks it in use
            removeContents(fd, 0);
            ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::close(parentFd);
}

void removeFolderTree(const std::string& folder) noexcept {
    const std::string path = withoutSlash(folder);
    if (path.empty() || path == "/")
        return;
    // Gives back this process's own mark first, so that its descriptor does not stay open for a
    // folder that is gone.
    releaseInUse(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return; // gone, or a link in its place: nothing of ours to remove
    removeContents(fd, 0);
    ::close(fd);
    ::rmdir(path.c_str());
}

} // namespace platform
