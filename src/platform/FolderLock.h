#pragma once
// An advisory lock (flock) on a folder, held for one read or one change of files in it, so that
// two programs sharing the files never interleave their changes. The folder itself carries the
// lock: no lock file is left beside the files, and a folder one may only read can still be
// locked for reading.
#include <string>

namespace platform {

class FolderLock {
public:
    enum class Kind { Shared, Exclusive };

    // Waits for the lock. A folder that cannot be opened leaves the guard without a lock; the
    // guarded step then meets and reports the same failure itself.
    FolderLock(const std::string& folder, Kind kind);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace platform
