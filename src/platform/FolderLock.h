#pragma once
// An advisory lock (flock) on a folder, held for one read or one change of files in it, so that
// two programs sharing the files never interleave their changes. The folder itself carries the
// lock: no lock file is left beside the files, and a folder one may only read can still be
// locked for reading.
#include "platform/Error.h"

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// The lock stayed held by another process past the wait's limit, or an end request ended the
// wait. what() names the folder and, where the system tells, the holder.
class FolderBusy : public PlatformError {
public:
    FolderBusy(std::string folder, std::string holder, bool endRequested);
    const std::string& folder() const { return folder_; }
    const std::string& holder() const { return holder_; } // "1234 (lumicade-tool)", or empty
    bool endRequested() const { return endRequested_; }

private:
    std::string folder_;
    std::string holder_;
    bool endRequested_;
};

class FolderLock {
public:
    enum class Kind { Shared, Exclusive };

    // Takes the lock, waiting while another process holds it, at most the wait limit; then
    // throws FolderBusy. A folder that cannot be opened leaves the guard without a lock; the
    // guarded step then meets and reports the same failure itself.
    FolderLock(const std::string& folder, Kind kind);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

// What a program with windows does while a lock is awaited: called about every 50 ms of the
// wait (ended false; false from it ends the wait at once, as an end request does), and once
// when the wait is over (ended true). Without one, a wait only waits.
using LockWaitHook = std::function<bool(const std::string& folder, bool ended)>;
void setLockWaitHook(LockWaitHook hook);

// How long a lock is awaited (5 seconds unless set).
void setLockWaitLimit(std::chrono::milliseconds limit);

// The process holding a lock on the folder, as "PID (NAME)"; empty when the system does not tell.
std::string lockHolderOf(const std::string& folder);

} // namespace platform
