/*
 * Tells when another program has finished with a file by combining stat stamps with an inotify
 * watch on the file's folder. A stamp unlike the accepted one means the file changed; a close or
 * rename event, or a stamp that held for the quiet period, means the writer is done. Copies share
 * the event flag, and accept() and wait() clear it. Until one of them is called, settled() goes on
 * answering true for a finished file.
 */
#include "platform/FileWatch.h"

#include "platform/Error.h"
#include "platform/Folders.h"

#include <cstdlib>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::int64_t nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace

// The folder's inotify watch: a writer that closed the file, or a file renamed onto its name.
struct FileWatch::Notify {
    int fd = -1;
    std::string name;
    bool written = false;

    // The folder is watched because a watch on the file itself would stay with the old inode after
    // a rename onto its name. "/a/b.txt" splits into "/a/" and "b.txt".
    explicit Notify(const std::string& path) {
        const std::size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd >= 0 && ::inotify_add_watch(fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            ::close(fd);
            fd = -1; // the quiet period alone tells then
        }
    }
    ~Notify() {
        if (fd >= 0)
            ::close(fd);
    }
    Notify(const Notify&) = delete;
    Notify& operator=(const Notify&) = delete;

    void drain() {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0 && name == e->name)
                    written = true;
                // Records vary in length: the name's len bytes follow the fixed part.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }
};

FileStamp fileStamp(const std::string& path) {
    struct stat st {};
    // A missing file gives the default stamp, so deletion counts as a change too.
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return {true,
            std::uint64_t(st.st_dev),
            std::uint64_t(st.st_ino),
            std::uint64_t(st.st_size),
            nanoseconds(st.st_mtim),
            nanoseconds(st.st_ctim)};
}

FileWatch::FileWatch(std::string path, std::chrono::milliseconds quiet)
    : path_(std::move(path)), quiet_(quiet), notify_(std::make_shared<Notify>(path_)) {
    accept();
}

int FileWatch::descriptor() const {
    return notify_ ? notify_->fd : -1;
}

void FileWatch::drain() const {
    if (notify_)
        notify_->drain();
}

bool FileWatch::changed() const {
    return fileStamp(path_) != accepted_;
}

bool FileWatch::settled() {
    drain();
    const FileStamp now = fileStamp(path_);
    const auto time = std::chrono::steady_clock::now();
    if (now == accepted_) {
        latest_ = now;
        return false;
    }
    if (notify_ && notify_->written)
        return true;
    // Each new stamp restarts the period: with 500 ms, changes seen at 0 and 300 ms settle at 800
    // ms.
    if (now != latest_) {
        latest_ = now;
        latestSince_ = time;
        return false;
    }
    return time - latestSince_ >= quiet_;
}

void FileWatch::accept() {
    // Queued events are read before the flag is cleared, or they would set it again later.
    drain();
    if (notify_)
        notify_->written = false;
    accepted_ = latest_ = fileStamp(path_);
    latestSince_ = std::chrono::steady_clock::now();
}

// Leaves accepted_ alone, so the file still counts as changed.
void FileWatch::wait() {
    drain();
    if (notify_)
        notify_->written = false;
    latestSince_ = std::chrono::steady_clock::now();
}

std::string makePrivateFolder(const std::string& prefix) {
    return makePrivateFolder(temporaryFolder(), prefix);
}

void removeFolder(const std::string& folder) {
    removeFolderTree(folder);
}

} // namespace platform
