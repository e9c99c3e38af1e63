#include "platform/Trash.h"

#include "platform/Error.h"
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kInfoSuffix = ".trashinfo";

// A trash folder that takes the file, and how its information file names the original.
struct TrashPlace {
    std::string folder;   // the trash, without a trailing "/"
    std::string infoPath; // absolute for the home trash, relative to $topdir on other disks
};

struct Unavailable {
    std::string reason;
};

bool deviceFailure(int e) {
    return errorCodeForErrno(e) == ErrNotReady;
}

// Stops the trashing: a failing device goes to the error handler, anything else means that this
// trash cannot take the file.
[[noreturn]] void fail(const std::string& what, const std::string& path) {
    if (deviceFailure(errno))
        throwErrno(what, path);
    throw Unavailable{what + " \"" + path + "\": " + std::strerror(errno)};
}

std::string envPath(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' ? std::string(v) : std::string();
}

std::string homeFolder() {
    std::string home = envPath("HOME");
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
            home = pw->pw_dir;
    return home;
}

std::string withoutSlash(std::string p) {
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

std::string parentOf(const std::string& p) {
    const auto slash = p.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : p.substr(0, slash);
}

std::string join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A folder of ours: a real folder (not a link to one), owned by us, that nobody else may write.
bool safeFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes the folder (private to us) unless it is there; then it must be safe.
void ensureFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        fail("mkdir", path);
    if (!safeFolder(path)) {
        errno = EPERM;
        fail("unsafe trash folder", path);
    }
}

// $XDG_DATA_HOME and the folders above it that are missing, made private as the XDG layout says.
void ensureDataHome(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return;
    if (path != "/")
        ensureDataHome(parentOf(path));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        fail("mkdir", path);
}

// The device of the nearest folder that exists on the way to path.
dev_t deviceOf(std::string path) {
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0)
            return st.st_dev;
        if (path == "/")
            return 0;
        path = parentOf(path);
    }
}

// The top folder of the mount that holds folder (a canonical path) on device dev.
std::string topFolderOf(std::string folder, dev_t dev) {
    while (folder != "/") {
        const std::string parent = parentOf(folder);
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != dev)
            return folder;
        folder = parent;
    }
    return folder;
}

std::string relativeTo(const std::string& top, const std::string& path) {
    return top == "/" ? path.substr(1) : path.substr(top.size() + 1);
}

// $topdir/.Trash/$uid, when the administrator's $topdir/.Trash is a real, sticky folder.
std::optional<std::string> sharedTopTrash(const std::string& top, const std::string& uid) {
    const std::string shared = join(top, ".Trash");
    struct stat st {};
    if (::lstat(shared.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & S_ISVTX) == 0)
        return std::nullopt;
    const std::string mine = join(shared, uid);
    if (::mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    return safeFolder(mine) ? std::optional(mine) : std::nullopt;
}

// $topdir/.Trash-$uid, made when it is missing.
std::optional<std::string> ownTopTrash(const std::string& top, const std::string& uid) {
    const std::string mine = join(top, ".Trash-" + uid);
    if (::mkdir(mine.c_str(), 0700) != 0 && errno != EEXIST) {
        if (deviceFailure(errno))
            throwErrno("mkdir", mine);
        return std::nullopt;
    }
    return safeFolder(mine) ? std::optional(mine) : std::nullopt;
}

std::optional<TrashPlace> topTrash(const std::string& original, dev_t dev) {
    const std::string top = topFolderOf(parentOf(original), dev);
    const std::string uid = std::to_string(::getuid());
    std::optional<std::string> folder = sharedTopTrash(top, uid);
    if (!folder)
        folder = ownTopTrash(top, uid);
    if (!folder)
        return std::nullopt;
    return TrashPlace{*folder, relativeTo(top, original)};
}

TrashPlace homeTrash(const std::string& original) {
    const std::string trash = withoutSlash(homeTrashFolder());
    ensureDataHome(parentOf(trash));
    ensureFolder(trash);
    return {trash, original};
}

std::string canonicalFolderOf(const std::string& path) {
    const std::string folder = folderPart(path);
    char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
    if (!real)
        fail("realpath", folder);
    std::string out = real;
    std::free(real);
    return out;
}

std::string localTimeText(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return text;
}

// Cuts a name to at most `limit` bytes without splitting a UTF-8 character.
std::string cutName(const std::string& s, std::size_t limit) {
    if (s.size() <= limit)
        return s;
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

// The n-th name tried for the file in the trash: "photo.jpg", "photo (2).jpg", ... each short
// enough for its information file's name.
std::string trashName(const std::string& name, int n) {
    const std::size_t room = NAME_MAX - std::strlen(kInfoSuffix);
    const auto dot = name.rfind('.');
    const bool hasType = dot != std::string::npos && dot > 0;
    const std::string ext = hasType ? name.substr(dot) : "";
    const std::string stem = hasType ? name.substr(0, dot) : name;
    const std::string counter = n == 1 ? "" : " (" + std::to_string(n) + ")";
    if (ext.size() + counter.size() >= room) // a "type" that long is no type
        return cutName(name, room - counter.size()) + counter;
    return cutName(stem, room - ext.size() - counter.size()) + counter + ext;
}

void writeAllOrFail(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("write", path);
        done += std::size_t(n);
    }
}

// A descriptor closed on every way out.
class FolderFd {
public:
    explicit FolderFd(int fd) : fd_(fd) {}
    ~FolderFd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderFd(const FolderFd&) = delete;
    FolderFd& operator=(const FolderFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Opens a trash folder (made private when missing) and checks the folder it got, not the name:
// a name swapped for another folder or a link meanwhile is refused, and everything after goes
// through the descriptor into the folder that was checked.
int openTrashFolder(int at, const std::string& name, const std::string& path) {
    if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST)
        fail("mkdir", path);
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        fail("open", path);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        ::close(fd);
        errno = EPERM;
        fail("unsafe trash folder", path);
    }
    return fd;
}

// The path of an entry of a folder open at fd, whatever the folder's name is now.
std::string throughDescriptor(int fd, const std::string& name) {
    return "/proc/self/fd/" + std::to_string(fd) + "/" + name;
}

// Creates the information file under a free name; false when the name is taken.
bool reserveName(int infoFd, const std::string& name, const std::string& infoFile,
                 const std::string& contents) {
    const int fd =
        ::openat(infoFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        fail("create", infoFile);
    }
    try {
        writeAllOrFail(fd, contents, infoFile);
        if (::fsync(fd) != 0)
            fail("fsync", infoFile);
    } catch (...) {
        ::close(fd);
        ::unlinkat(infoFd, name.c_str(), 0);
        throw;
    }
    if (::close(fd) != 0) {
        ::unlinkat(infoFd, name.c_str(), 0);
        fail("close", infoFile);
    }
    return true;
}

// Across file systems: a complete, flushed copy in the trash, then the original goes. When the
// original cannot go, the copy goes instead.
void copyThenRemove(const std::string& from, int filesFd, const std::string& name,
                    const std::string& to) {
    try {
        copyFile(from, throughDescriptor(filesFd, name), Durability::Synced);
    } catch (const PlatformError& e) {
        errno = e.sysErrno();
        fail("copy into the trash", to);
    }
    if (::unlink(from.c_str()) != 0) {
        const int e = errno;
        ::unlinkat(filesFd, name.c_str(), 0);
        errno = e;
        fail("delete", from);
    }
}

enum class Moved { Done, NameTaken };

Moved moveInto(const std::string& from, int filesFd, const std::string& name,
               const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), filesFd, name.c_str(), RENAME_NOREPLACE) == 0)
        return Moved::Done;
    if (errno == EEXIST)
        return Moved::NameTaken;
    if (errno == EXDEV) {
        copyThenRemove(from, filesFd, name, to);
        return Moved::Done;
    }
    if (errno == EINVAL || errno == ENOSYS) { // no RENAME_NOREPLACE here: the name was checked
        if (::renameat(AT_FDCWD, from.c_str(), filesFd, name.c_str()) == 0)
            return Moved::Done;
        if (errno == EXDEV) {
            copyThenRemove(from, filesFd, name, to);
            return Moved::Done;
        }
    }
    fail("move into the trash", from);
}

std::function<void()>& betweenSteps() {
    static std::function<void()> hook;
    return hook;
}

std::string trashInto(const TrashPlace& place, const std::string& path, const std::string& name,
                      std::time_t when) {
    const FolderFd trash(openTrashFolder(AT_FDCWD, place.folder, place.folder));
    const FolderFd files(openTrashFolder(trash.get(), "files", join(place.folder, "files")));
    const FolderFd info(openTrashFolder(trash.get(), "info", join(place.folder, "info")));
    const std::string contents = "[Trash Info]\nPath=" + trashEscape(place.infoPath) +
                                 "\nDeletionDate=" + localTimeText(when) + "\n";
    for (int n = 1;; ++n) {
        const std::string candidate = trashName(name, n);
        const std::string target = join(join(place.folder, "files"), candidate);
        const std::string infoName = candidate + kInfoSuffix;
        const std::string infoFile = join(join(place.folder, "info"), infoName);
        struct stat st {};
        if (::fstatat(files.get(), candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            !reserveName(info.get(), infoName, infoFile, contents))
            continue;
        Moved moved = Moved::NameTaken;
        try {
            if (betweenSteps())
                betweenSteps()();
            moved = moveInto(path, files.get(), candidate, target);
        } catch (...) {
            ::unlinkat(info.get(), infoName.c_str(), 0);
            throw;
        }
        if (moved == Moved::Done)
            return target;
        ::unlinkat(info.get(), infoName.c_str(), 0);
    }
}

} // namespace

void setTrashStepHook(std::function<void()> hook) {
    betweenSteps() = std::move(hook);
}

namespace {

TrashOutcome trashFile(const std::string& path, std::time_t when) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // Gone from a folder still there; a folder gone with it is a device that went away.
        if (errno == ENOENT && folderExists(folderPart(path).empty() ? "." : folderPart(path)))
            return {TrashResult::Gone, {}, {}};
        fail("stat", path);
    }
    const std::string folder = canonicalFolderOf(path);
    if (::access(folder.c_str(), W_OK) != 0)
        return {TrashResult::Stuck, {}, std::strerror(errno)};
    const std::string name = fileNamePart(path);
    const std::string original = join(folder, name);
    std::optional<TrashPlace> place;
    if (st.st_dev != deviceOf(withoutSlash(homeTrashFolder())))
        place = topTrash(original, st.st_dev);
    if (!place)
        place = homeTrash(original);
    return {TrashResult::Trashed, trashInto(*place, path, name, when), {}};
}

} // namespace

std::string homeTrashFolder() {
    std::string data = envPath("XDG_DATA_HOME");
    if (data.empty())
        data = homeFolder() + "/.local/share";
    return withoutSlash(data) + "/Trash/";
}

std::string trashEscape(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

TrashOutcome moveToTrash(const std::string& path, std::time_t when) {
    try {
        return trashFile(path, when);
    } catch (const Unavailable& u) {
        return {TrashResult::Unavailable, {}, u.reason};
    }
}

} // namespace platform
