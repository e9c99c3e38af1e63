/*
 * Turns asynchronous signals into state that ordinary code can wait on and query. The handler sets
 * a flag per signal number and writes a byte to a non-blocking pipe; callers watch the read end,
 * drain it and then ask for each flag. Draining has to come before asking, or a signal landing
 * between the two loses its wake-up.
 */
#include "platform/Signals.h"

#include "platform/Error.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals = 65; // 1 to 64 on Linux, real-time signals included

struct SignalPipe {
    std::atomic<int> readEnd{-1};
    std::atomic<int> writeEnd{-1};
    std::atomic<bool> arrived[kSignals]{};
};

// Reached from the handler, so it cannot live in an object a caller owns.
SignalPipe& signalPipe() {
    static SignalPipe pipe;
    return pipe;
}

void noteSignal(int signo) {
    // The handler may interrupt code that is about to read errno.
    const int saved = errno;
    SignalPipe& p = signalPipe();
    if (signo > 0 && signo < kSignals)
        p.arrived[signo].store(true);
    const char byte = 1;
    const int fd = p.writeEnd.load();
    if (fd >= 0 && ::write(fd, &byte, 1) < 0) {
        // a full pipe wakes the waits already
    }
    errno = saved;
}

void makePipe(SignalPipe& p) {
    if (p.readEnd.load() >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throwErrno("pipe2", "signals");
    p.readEnd.store(fds[0]);
    p.writeEnd.store(fds[1]);
}

} // namespace

void ignoreBrokenPipes() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGPIPE, &sa, nullptr);
}

void catchSignal(int signo) {
    SignalPipe& p = signalPipe();
    // Both the static and the pipe must exist before the handler can run.
    makePipe(p);
    struct sigaction sa {};
    sa.sa_handler = noteSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | (signo == SIGCHLD ? SA_NOCLDSTOP : 0);
    if (::sigaction(signo, &sa, nullptr) != 0)
        throwErrno("sigaction", "signals");
}

int signalDescriptor() {
    return signalPipe().readEnd.load();
}

void drainSignals() {
    const int fd = signalDescriptor();
    char buffer[64];
    while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
    }
}

bool signalArrived(int signo) {
    // The exchange reads and clears in one step, so an arrival in between is not lost.
    return signo > 0 && signo < kSignals && signalPipe().arrived[signo].exchange(false);
}

} // namespace platform
