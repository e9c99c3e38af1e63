#pragma once
// Files handed to other programs: a private folder for them, and noticing when another program
// has written one and is done with it.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// What changes when a file is written or replaced.
struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0, changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp fileStamp(const std::string& path);

// A file counts as written once it differs from the state last accepted and either a writer
// closed it (or renamed a file onto its name) since, as inotify tells, or it has stayed the same
// for the quiet period (a program writing it in pieces is done). Copies share one inotify
// descriptor, which stays open while any copy lives.
class FileWatch {
public:
    FileWatch() = default;
    // The file's present state is the accepted one.
    FileWatch(std::string path, std::chrono::milliseconds quiet);

    // The file differs from the accepted state (finished writing or not).
    bool changed() const;
    // Changed, and closed by its writer or unchanged for the quiet period.
    bool settled();
    // The present state becomes the accepted one.
    void accept();
    // Asks again only after another write or quiet period (what was written is not usable yet).
    void wait();

    // The inotify descriptor, readable when the file's folder changed; -1 without one.
    int descriptor() const;
    // Reads what inotify has to tell (settled() does so too).
    void drain() const;

    const std::string& path() const { return path_; }

private:
    struct Notify;
    std::string path_;
    std::chrono::milliseconds quiet_{0};
    FileStamp accepted_;
    FileStamp latest_;
    std::chrono::steady_clock::time_point latestSince_{};
    std::shared_ptr<Notify> notify_;
};

// A new folder only this user may enter, in the folder for temporary files ($TMPDIR or /tmp),
// named prefix + six random characters; ends with "/". Throws PlatformError on failure.
std::string makePrivateFolder(const std::string& prefix);

// Removes the folder and everything in it; symbolic links inside are removed, not followed.
// A folder already gone is no failure; others are ignored (nothing depends on it).
void removeFolder(const std::string& folder);

} // namespace platform
