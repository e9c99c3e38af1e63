/*
 * Does file work through POSIX calls and turns their failures into PlatformError by way of
 * throwErrno, which reads errno, so cleanup before a throw must preserve it. Atomic writes and
 * copies share replaceAtomically, which fills a temporary file beside the target and renames it
 * into place, so that a reader opening the target finds either the old contents or the new. Folder
 * listings share eachEntry, which looks entries up relative to the open folder. Folder parts keep
 * their final slash, so a name can be appended directly.
 */
#include "platform/Files.h"

#include "platform/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Closes a descriptor on every path out, keeping errno of the failure being reported.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    int get() const { return fd_; }
    // Closes now so that a late write error (network file systems) is seen.
    int close() {
        const int fd = fd_;
        // Forgetting the number first keeps the destructor from closing it a second time, when it
        // might already belong to another open file.
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

LocalTime localTimeOf(const timespec& ts) {
    LocalTime t;
    std::tm tm{};
    const std::time_t secs = ts.tv_sec;
    // A time that cannot be converted yields a default LocalTime instead of a failure.
    if (!localtime_r(&secs, &tm))
        return t;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 become year 2024 and month 3.
    t.year = std::clamp(tm.tm_year + 1900, 0, 9999); // the scans read four digits
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    // tm_sec may be 60 in a leap second; it is shown as 59.
    t.second = std::min(tm.tm_sec, 59);
    t.dayOfWeek = tm.tm_wday;
    return t;
}

bool noWriteBits(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool isDeviceFailure(int e) {
    return errorCodeForErrno(e) == ErrNotReady;
}

// One write may take fewer bytes than asked, so the loop goes on behind them: if 4 of 10 bytes are
// taken, the next call starts at data + 4 with size 6. A call interrupted by a signal is repeated.
void writeAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("write", path);
        }
        data += n;
        size -= std::size_t(n);
    }
}

// A file of a fresh name beside target, created exclusively with the given mode.
int createTempBeside(const std::string& target, mode_t mode, std::string& tempPath) {
    std::random_device random;
    // The finished name has at most 2 + 200 + 13 = 215 bytes, below the usual limit of 255.
    const std::string name = fileNamePart(target).substr(0, 200); // room for the suffix
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x.tmp", unsigned(random()));
        tempPath = folderPart(target) + ".~" + name + suffix;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a name already taken leads to another try. Other failures return -1 at once with
        // errno intact for the caller to report.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void syncFolderOf(const std::string& path) {
    const std::string folder = folderPart(path);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Called after the rename, since it is the folder's changed entry that has to reach the disk.
    if (fd >= 0) {
        ::fsync(fd); // durability of the rename; nothing to report if the folder refuses
        ::close(fd);
    }
}

// How far replaceAtomically flushes: the file and the folder's new entry, the file only, nothing.
enum class Flush { FileAndFolder, FileOnly, None };

// Writes a temporary file beside target with fill(fd), then renames it over target.
template <typename Fill>
void replaceAtomically(const std::string& target, mode_t mode, const char* operation, Flush flush,
                       Fill fill) {
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    std::string tempPath;
    const int raw = createTempBeside(target, mode, tempPath);
    if (raw < 0)
        throwErrno(operation, target);
    Fd fd(raw);
    try {
        // fill gets the temporary path only to name it in error messages; it writes through the
        // descriptor.
        fill(fd.get(), tempPath);
        if (flush != Flush::None && ::fsync(fd.get()) != 0)
            throwErrno("fsync", tempPath);
        // Closing before the rename lets a late write error surface while the old target is still
        // in place.
        if (fd.close() != 0)
            throwErrno("close", tempPath);
        if (::rename(tempPath.c_str(), target.c_str()) != 0)
            throwErrno(operation, target);
    } catch (...) {
        ::unlink(tempPath.c_str());
        // Before the rename succeeds, a failure costs only the temporary file, and the target
        // keeps its old contents.
        throw;
    }
    if (flush == Flush::FileAndFolder)
        syncFolderOf(target);
}

// The rest of `from` into `to` from the current positions, through a buffer.
void copyThroughBuffer(int from, int to, const std::string& fromPath, const std::string& toPath) {
    std::vector<std::uint8_t> chunk(std::size_t(1) << 20);
    for (;;) {
        const ssize_t n = ::read(from, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("read", fromPath);
        }
        // Reading 0 bytes is the end of the file; shorter reads than the 1 MiB buffer are normal
        // and just written on.
        if (n == 0)
            return;
        writeAll(to, chunk.data(), std::size_t(n), toPath);
    }
}

// Copies inside the kernel where the file systems can. Wherever copy_file_range stops short (not
// supported, across file systems, or a failure), the buffered copy goes on from the same
// positions: it either finishes or reports which side failed.
void copyContents(int from, int to, const std::string& fromPath, const std::string& toPath) {
    // The most asked for in one call, 1 GiB; larger files take several rounds.
    constexpr std::size_t kStep = std::size_t(1) << 30;
    ::posix_fadvise(from, 0, 0, POSIX_FADV_SEQUENTIAL); // read-ahead only: nothing to report
    bool copiedAny = false;
    for (;;) {
        // Null offsets make the kernel advance the positions of both descriptors, which is what
        // lets the buffered copy continue exactly where this one stopped.
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kStep, 0);
        if (n > 0) {
            copiedAny = true;
            continue;
        }
        // After some data has been copied, 0 means the end of the source.
        if (n == 0 && copiedAny)
            return;
        if (n < 0 && errno == EINTR)
            continue;
        break; // a 0 at once may also come from files that report no size (procfs and kin)
    }
    copyThroughBuffer(from, to, fromPath, toPath);
}

std::string sizeTextOf(std::uint64_t size) {
    return std::to_string(size);
}

// Three fixed places: a read-only folder gives "DR-", a writable file "--A".
std::string attrTextOf(bool isFolder, bool readOnly) {
    std::string a = "---";
    if (isFolder)
        a[0] = 'D';
    if (readOnly)
        a[1] = 'R';
    if (!isFolder)
        a[2] = 'A'; // no archive bit here; files count as changed since the last backup
    return a;
}

// Fills one entry; false when it vanished or cannot be examined (it is then left out).
bool describeEntry(int dirFd, const char* name, const std::string& folder, bool accessTest,
                   DirEntry& out) {
    struct stat st {};
    // The entry itself is examined first, without following a link, as only this shows that it is
    // one.
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (isDeviceFailure(errno))
            throwErrno("stat", folder + name);
        return false;
    }
    out.name = name;
    out.isSymlink = S_ISLNK(st.st_mode);
    // A link is described by its target, so a link to a folder has both isSymlink and isFolder
    // set.
    if (out.isSymlink) {
        struct stat target {};
        if (::fstatat(dirFd, name, &target, 0) == 0)
            st = target;
        else
            st.st_size = 0; // a dangling link: an empty file
    }
    out.isFolder = S_ISDIR(st.st_mode);
    out.size = out.isFolder ? 0 : std::uint64_t(st.st_size);
    out.sizeText = sizeTextOf(out.size);
    const LocalTime t = localTimeOf(st.st_mtim);
    out.dateText = dateTextOf(t);
    out.timeText = timeTextOf(t);
    // The mode bits come first because root passes the access test even on files without write
    // bits. The access test in turn catches files that others may write but this user may not, and
    // read-only file systems.
    const bool readOnly = accessTest && (noWriteBits(st) || ::faccessat(dirFd, name, W_OK, 0) != 0);
    out.attrText = attrTextOf(out.isFolder, readOnly);
    return true;
}

} // namespace

std::string programFolder() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0 || std::size_t(n) >= buffer.size())
        throwErrno("readlink", "/proc/self/exe");
    // readlink adds no terminator, so its return value sets the length.
    buffer.resize(std::size_t(n));
    return folderPart(buffer);
}

// stat follows links, so a link to a regular file counts. Folders, devices and paths that cannot
// be examined give false.
bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool folderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A path that cannot be examined is not read-only, which lets copyFile go on to create a target
// that does not exist yet.
bool isReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return noWriteBits(st) || ::access(path.c_str(), W_OK) != 0;
}

// Listing needs both rights: reading gives the names, and searching (X_OK) is needed to examine
// the entries.
bool canListFolder(const std::string& folder) {
    return folderExists(folder) && ::access(folder.c_str(), R_OK | X_OK) == 0;
}

// Device and inode together name a folder however its path is spelled, through links as well. An
// empty path stands for the root here, whereas eachEntry takes it as the current folder.
std::optional<FolderIdentity> folderIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.empty() ? "/" : path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return FolderIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

std::uint64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throwErrno("stat", path);
    return std::uint64_t(st.st_size);
}

FileTimes fileTimes(const std::string& path) {
    struct statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        throwErrno("statx", path);
    const auto ts = [](const struct statx_timestamp& s) {
        return timespec{time_t(s.tv_sec), long(s.tv_nsec)};
    };
    FileTimes times;
    times.modified = localTimeOf(ts(sx.stx_mtime));
    times.accessed = localTimeOf(ts(sx.stx_atime));
    // Not every file system records a creation time; without one, created keeps its default value.
    if ((sx.stx_mask & STATX_BTIME) != 0)
        times.created = localTimeOf(ts(sx.stx_btime));
    return times;
}

namespace {

void eachEntry(const std::string& folder, bool accessTest,
               const std::function<void(const DirEntry&)>& each) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        throwErrno("opendir", folder);
    // Only error messages use this prefix; the entries are looked up through the folder's
    // descriptor.
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    try {
        // One entry is reused for the whole listing, so a callback must copy what it wants to
        // keep, as listFolder does.
        DirEntry entry;
        for (;;) {
            // readdir returns null both at the end and on failure. Only errno tells them apart, so
            // it has to be cleared before each call.
            errno = 0;
            const dirent* d = ::readdir(dir);
            if (!d) {
                if (errno != 0)
                    throwErrno("readdir", folder);
                break;
            }
            const std::string_view name = d->d_name;
            if (name == "." || name == "..")
                continue;
            if (describeEntry(::dirfd(dir), d->d_name, prefix, accessTest, entry))
                each(entry);
        }
    } catch (...) {
        ::closedir(dir);
        // The callback's own exceptions pass through here too, after the folder has been closed.
        throw;
    }
    ::closedir(dir);
}

} // namespace

std::vector<DirEntry> listFolder(const std::string& folder) {
    std::vector<DirEntry> entries;
    eachEntry(folder, true, [&](const DirEntry& e) { entries.push_back(e); });
    return entries;
}

// Leaves out the access test, which saves a call per entry, so attrText never shows 'R' here.
// Folders are passed on as well as files.
void forEachFileEntry(const std::string& folder, const std::function<void(const DirEntry&)>& each) {
    eachEntry(folder, false, each);
}

void setCurrentFolder(const std::string& folder) {
    if (::chdir(folder.c_str()) != 0)
        throwErrno("chdir", folder);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    const int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0)
        throwErrno("open", path);
    Fd fd(raw);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throwErrno("stat", path);
    std::vector<std::uint8_t> bytes;
    // The size is only a hint for the reservation. Reading goes on to the actual end, so files
    // that grow meanwhile or report size 0, as in procfs, are still read whole.
    bytes.reserve(S_ISREG(st.st_mode) ? std::size_t(st.st_size) : 0);
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno("read", path);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes,
                     Durability durability) {
    // The bytes become a list of one part; the span only has to live until the call returns.
    const std::span<const std::uint8_t> whole(bytes);
    writeFileAtomic(path, {&whole, 1}, durability);
}

void writeFileAtomic(const std::string& path, std::span<const std::span<const std::uint8_t>> parts,
                     Durability durability) {
    struct stat st {};
    // A replaced file hands its permission bits on to the new one; a new file starts from 0666,
    // from which open removes the umask bits.
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0666;
    const Flush flush = durability == Durability::Synced ? Flush::FileAndFolder : Flush::None;
    // The parts are written one after another without being joined in memory first. An empty part
    // writes nothing.
    replaceAtomically(path, mode, "write", flush, [&](int fd, const std::string& tempPath) {
        if (mode != 0666 && ::fchmod(fd, mode) != 0) // the old mode, umask aside
            throwErrno("chmod", tempPath);
        for (const std::span<const std::uint8_t> part : parts)
            writeAll(fd, part.data(), part.size(), tempPath);
    });
}

void writeNewFile(const std::string& path, const std::vector<std::uint8_t>& bytes, unsigned mode) {
    // Removing the old entry first gives the name a new inode, so other hard links and programs
    // holding the old file open keep its contents. A missing file is fine. EISDIR and EPERM are
    // left to the open below, where O_EXCL fails if something still has the name.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
        throwErrno("write", path);
    const int raw =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (raw < 0)
        throwErrno("write", path);
    Fd fd(raw);
    if (mode != 0666 && ::fchmod(fd.get(), mode_t(mode)) != 0) // the old mode, umask aside
        throwErrno("chmod", path);
    // The bytes go straight under the final name, without a temporary file and rename.
    writeAll(fd.get(), bytes.data(), bytes.size(), path);
    if (::fsync(fd.get()) != 0)
        throwErrno("fsync", path);
    if (fd.close() != 0)
        throwErrno("close", path);
}

namespace {

// ".~" + one of the names + "." + eight hexadecimal digits + ".tmp", as createTempBeside names.
bool isTempOf(const std::string& entry, const std::vector<std::string>& names) {
    // Counts the dot, eight digits and ".tmp", 13 characters. In ".~a.txt.0012abcd.tmp", 20 long,
    // the name is the 5 characters from position 2, the dot stands at 7 and the digits start at 8.
    constexpr std::size_t kSuffix = 1 + 8 + 4;
    // The length test must come first: the subtractions below are unsigned and would wrap around
    // for a short entry.
    if (entry.size() < 2 + kSuffix || entry.compare(0, 2, ".~") != 0 ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0)
        return false;
    const std::string name = entry.substr(2, entry.size() - 2 - kSuffix);
    const std::string hex = entry.substr(entry.size() - kSuffix + 1, 8);
    const bool hexOnly = hex.find_first_not_of("0123456789abcdef") == std::string::npos;
    return hexOnly && entry[entry.size() - kSuffix] == '.' &&
           std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

// folder must be empty or end in a slash, since names are appended to it directly. A folder that
// cannot be listed is passed over, and so is a file that cannot be removed.
void removeLeftoverTemps(const std::string& folder, const std::vector<std::string>& names) {
    if (!canListFolder(folder.empty() ? "." : folder))
        return;
    // The listing is complete before the first removal, so deleting does not disturb the reading
    // of the folder.
    for (const DirEntry& e : listFolder(folder))
        if (!e.isFolder && !e.isSymlink && isTempOf(e.name, names))
            ::unlink((folder + e.name).c_str());
}

void copyFile(const std::string& from, const std::string& to, Durability durability) {
    const int raw = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (raw < 0)
        throwErrno("open", from);
    Fd source(raw);
    struct stat st {};
    if (::fstat(source.get(), &st) != 0)
        throwErrno("stat", from);
    // rename needs write permission on the folder, not on the file it replaces, so without this
    // test a read-only target would be overwritten. errno is set by hand because throwErrno takes
    // its code from there; EACCES becomes ErrAccessDenied.
    if (isReadOnly(to)) { // a read-only file is not replaced
        errno = EACCES;
        throwErrno("copy", to);
    }
    struct stat old {};
    const bool replaces = ::stat(to.c_str(), &old) == 0;
    // Replacing a file flushes the new data even when Synced was not asked for: otherwise a crash
    // soon after the rename could leave the old contents gone and the new ones not yet on disk. A
    // copy to a new name has no old contents to lose.
    const Flush flush = durability == Durability::Synced ? Flush::FileAndFolder
                        : replaces                       ? Flush::FileOnly
                                                         : Flush::None;
    const mode_t mode = st.st_mode & 0777;
    replaceAtomically(to, mode, "copy", flush, [&](int fd, const std::string& tempPath) {
        // Sets the source's permissions again because open applied the umask: 0664 under umask 022
        // would have become 0644.
        if (::fchmod(fd, mode) != 0)
            throwErrno("chmod", tempPath);
        copyContents(source.get(), fd, from, tempPath);
        // The times are set after the contents, as writing would move the modification time to
        // now. They were read before the copy, so the access time is the one from before this
        // read.
        const timespec stamps[2] = {st.st_atim, st.st_mtim};
        if (::futimens(fd, stamps) != 0)
            throwErrno("set times", tempPath);
    });
}

void syncFileSystemOf(const std::string& folder) {
    const int raw =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // sync takes no descriptor and reports no errors, so this way out cannot fail.
    if (raw < 0 && (errno == EACCES || errno == EPERM)) {
        ::sync(); // a folder one may write but not read: every file system, then
        return;
    }
    if (raw < 0)
        throwErrno("open", folder);
    Fd fd(raw);
    // Flushes the whole file system that holds the folder, not just the folder's own files.
    if (::syncfs(fd.get()) != 0)
        throwErrno("sync", folder);
}

void deleteFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        throwErrno("delete", path);
}

// Never meant to replace an existing file, this tries three ways in turn: a rename that refuses a
// taken name, a hard link followed by removing the old name, and a check followed by a plain
// rename. Each later way is reached only when the one before is not supported.
void renameFile(const std::string& from, const std::string& to) {
    // Renaming to the same name would otherwise fail as already taken.
    if (from == to)
        return;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return;
    // These three codes say that the flag is not supported. Others, such as EEXIST for a taken
    // name, are real answers and are reported.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throwErrno("rename", to, true);
    // The file system cannot refuse a taken name itself: a hard link can.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // For a moment the file has both names. If the old one cannot be removed, the new one is
        // taken back, and errno is kept across that second unlink so that the first failure is
        // reported.
        if (::unlink(from.c_str()) != 0) {
            const int e = errno;
            ::unlink(to.c_str());
            errno = e;
            throwErrno("rename", from, true);
        }
        return;
    }
    // link gives EPERM on file systems without hard links, so that code leads on to the last way.
    if (errno != EPERM && errno != EOPNOTSUPP)
        throwErrno("rename", to, true);
    struct stat st {};
    // lstat does not follow links, so even a dangling link counts as a taken name.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        throwErrno("rename", to, true);
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        throwErrno("rename", to, true);
}

void renameInFolder(const std::string& folder, const std::string& oldName,
                    const std::string& newName) {
    // A slash in the new name would move the file to another folder. Refused names are reported as
    // EINVAL, which becomes ErrNameRefused because the renaming flag is set.
    if (newName.empty() || newName == "." || newName == ".." ||
        newName.find('/') != std::string::npos) {
        errno = EINVAL;
        throwErrno("rename", newName, true);
    }
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    renameFile(prefix + oldName, prefix + newName);
}

// Gives an empty name for a path ending in a slash: "a/b/" has no file part.
std::string fileNamePart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Together with fileNamePart this splits a path without loss: "a/b.txt" gives "a/" and "b.txt",
// and a bare name gives an empty folder.
std::string folderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Cuts at the first dot, so that baseName and extension together make up the whole name:
// "a.tar.gz" gives "a" and ".tar.gz". A name that starts with a dot has an empty base.
std::string baseName(const std::string& fileName) {
    const std::string name = fileNamePart(fileName);
    return name.substr(0, name.find('.'));
}

std::string extension(const std::string& fileName) {
    const std::string name = fileNamePart(fileName);
    const auto dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Goes by the last dot, unlike extension: "a.tar.gz" gives ".gz".
std::string formatExtension(const std::string& fileName) {
    const std::string name = fileNamePart(fileName);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// Year first and padded with zeros, as in "2024/03/07", so comparing the texts also orders the
// dates.
std::string dateTextOf(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d", t.year, t.month, t.day);
    return text;
}

std::string timeTextOf(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

} // namespace platform
