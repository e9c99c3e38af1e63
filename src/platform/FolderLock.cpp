/*
 * Holds an flock on a folder's own descriptor for as long as the guard object lives. The
 * constructor first tries without blocking. If the lock is taken, it blocks in flock while a timer
 * signal breaks the wait every 50 ms, so that the hook can run and the time limit be checked. A
 * wait that ends without the lock looks up the holder in /proc/locks and throws FolderBusy. Hook
 * and limit are shared by the whole process behind one mutex and read once per wait, so a change
 * affects only later waits.
 */
#include "platform/FolderLock.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <pthread.h>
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

// Takes the lock only if it is free now. A signal that arrives during the call is no answer, so it
// tries again; any other error counts as not locked.
bool tryLock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Does nothing, but has to exist: the default action of a real-time signal would end the process,
// and an ignored signal would not interrupt flock.
void interrupted(int) {}

// Wakes this thread out of a blocking flock every poll interval. The wait blocks in the kernel
// rather than polling: a lock another process takes again and again is handed over to a
// blocked waiter, where a poll would hardly ever find it free.
class WakeTimer {
public:
    WakeTimer() {
        static std::once_flag once;
        std::call_once(once, [] {
            struct sigaction sa {};
            sa.sa_handler = interrupted; // no SA_RESTART: flock returns EINTR
            sigemptyset(&sa.sa_mask);
            ::sigaction(signal(), &sa, nullptr);
        });
        // The thread may have inherited a mask that blocks the signal; then flock would never be
        // interrupted. The old mask is kept for the destructor.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, signal());
        ::pthread_sigmask(SIG_UNBLOCK, &wake, &kept_);
        struct sigevent ev {};
        // The signal goes to this very thread. Sent to the process, it could be taken by another
        // thread and leave this one blocked.
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = signal();
        ev._sigev_un._tid = static_cast<pid_t>(::gettid()); // the field glibc has no name for
        armed_ = ::timer_create(CLOCK_MONOTONIC, &ev, &timer_) == 0;
        const long ns = std::chrono::nanoseconds(kPoll).count();
        const itimerspec every{{0, ns}, {0, ns}};
        if (armed_)
            ::timer_settime(timer_, 0, &every, nullptr);
    }
    ~WakeTimer() {
        if (armed_)
            ::timer_delete(timer_);
        // A wake-up still pending must not interrupt a later call of this thread.
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, signal());
        ::pthread_sigmask(SIG_BLOCK, &wake, nullptr);
        // With a zero timeout sigtimedwait only collects what is already pending. This must happen
        // while the signal is blocked, before the old mask comes back.
        const timespec now{0, 0};
        while (::sigtimedwait(&wake, nullptr, &now) > 0) {
        }
        ::pthread_sigmask(SIG_SETMASK, &kept_, nullptr);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    bool armed() const { return armed_; }

private:
    static int signal() { return SIGRTMAX - 1; }
    timer_t timer_{};
    bool armed_ = false;
    sigset_t kept_{};
};

// One blocking attempt that the wake timer ends within a poll interval.
bool lockOrWake(int fd, int operation, const WakeTimer& timer) {
    // Without a timer nothing would end a blocking flock, and the limit and the hook would be
    // passed over; sleeping and trying keeps the same rhythm.
    if (!timer.armed()) {
        std::this_thread::sleep_for(kPoll);
        return tryLock(fd, operation);
    }
    return ::flock(fd, operation) == 0;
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
    // A free lock is taken here, without a timer or any call of the hook.
    if (tryLock(fd, operation)) {
        fd_ = fd;
        return;
    }
    LockWaitHook hook;
    std::chrono::milliseconds limit;
    {
        // Copies are taken so that the mutex is not held during the wait: the hook may run for
        // long or itself set a new hook.
        const std::lock_guard<std::mutex> hold(settings().mutex);
        hook = settings().hook;
        limit = settings().limit;
    }
    const auto giveUpAt = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    bool locked = false;
    {
        const WakeTimer timer;
        // With the limit of 5000 ms and a wake-up every 50 ms this makes about 100 rounds. The
        // hook is asked only after a failed attempt, so a lock just won is not given up.
        while (!locked && !ended && std::chrono::steady_clock::now() < giveUpAt) {
            locked = lockOrWake(fd, operation, timer);
            ended = !locked && hook && !hook(folder, false);
        }
    }
    if (hook)
        hook(folder, true);
    if (locked) {
        fd_ = fd;
        return;
    }
    // The holder may have let go since the last attempt; the text is then empty and the message
    // says "another program".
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
    // Builds the text to compare with: device 8, 1 and inode 5678 give "08:01:5678", the device
    // numbers in hexadecimal and the inode in decimal.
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
        // Locks of this process are passed over, since the answer is meant to name another one.
        if (type != "FLOCK" || where != file || pid == std::to_string(::getpid()))
            continue;
        const std::string name = commandOf(pid);
        return name.empty() ? pid : pid + " (" + name + ")";
    }
    return {};
}

} // namespace platform
