#include "platform/FolderLock.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(50);

struct WaitSettings {
    std::mutex mutex;
    LockWaitHook hook;
    std::chrono::milliseconds limit{5000};
};

WaitSettings& settings() {
    static WaitSettings s;
    return s;
}

bool tryLock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

std::string folderArg(const std::string& folder) {
    return folder.empty() ? "." : folder;
}

std::string busyText(const std::string& folder, const std::string& holder, bool endRequested) {
    std::string text = "the folder " + folderArg(folder) + " is locked by ";
    text += holder.empty() ? "another program" : "process " + holder;
    return text + (endRequested ? "; the wait was ended" : "; gave up waiting");
}

std::string commandOf(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

} // namespace

FolderBusy::FolderBusy(std::string folder, std::string holder, bool endRequested)
    : PlatformError(ErrFolderBusy, EWOULDBLOCK, busyText(folder, holder, endRequested)),
      folder_(std::move(folder)), holder_(std::move(holder)), endRequested_(endRequested) {}

FolderLock::FolderLock(const std::string& folder, Kind kind) {
    const int fd = ::open(folderArg(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int operation = kind == Kind::Exclusive ? LOCK_EX : LOCK_SH;
    if (tryLock(fd, operation)) {
        fd_ = fd;
        return;
    }
    LockWaitHook hook;
    std::chrono::milliseconds limit;
    {
        const std::lock_guard<std::mutex> hold(settings().mutex);
        hook = settings().hook;
        limit = settings().limit;
    }
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    bool locked = false;
    while (!locked && !ended && std::chrono::steady_clock::now() < giveUpAt) {
        std::this_thread::sleep_for(kPoll);
        locked = tryLock(fd, operation);
        ended = !locked && hook && !hook(folder, false);
    }
    if (hook)
        hook(folder, true);
    if (locked) {
        fd_ = fd;
        return;
    }
    const std::string holder = lockHolderOf(folder);
    ::close(fd);
    throw FolderBusy(folder, holder, ended);
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the descriptor releases the lock
}

void setLockWaitHook(LockWaitHook hook) {
    const std::lock_guard<std::mutex> hold(settings().mutex);
    settings().hook = std::move(hook);
}

void setLockWaitLimit(std::chrono::milliseconds limit) {
    const std::lock_guard<std::mutex> hold(settings().mutex);
    settings().limit = limit;
}

// /proc/locks names each lock's holder and the device and inode of its file:
// "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF".
std::string lockHolderOf(const std::string& folder) {
    struct stat st {};
    if (::stat(folderArg(folder).c_str(), &st) != 0)
        return {};
    char file[64];
    std::snprintf(file, sizeof file, "%02x:%02x:%" PRIuMAX, major(st.st_dev), minor(st.st_dev),
                  std::uintmax_t(st.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, type, advisory, mode, pid, where;
        fields >> number >> type;
        if (type == "->")
            continue; // a process waiting, not holding
        fields >> advisory >> mode >> pid >> where;
        if (type != "FLOCK" || where != file || pid == std::to_string(::getpid()))
            continue;
        const std::string name = commandOf(pid);
        return name.empty() ? pid : pid + " (" + name + ")";
    }
    return {};
}

} // namespace platform
