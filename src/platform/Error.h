#pragma once
// File and device failures carry the error handler's code; the handler decides what follows.
// The handler itself is the program's: this floor only knows its shape and runs steps under it.
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

enum ErrorCode : int {
    ErrUnexpected = 0, // the fatal path
    ErrNotReady = 27,
    ErrNotReady2 = 72,
    ErrNoSpace = 67,
    ErrWriteProtected = 73,
    ErrAccessDenied = 75,
    ErrNameRefused = 55,
    ErrNameRefused2 = 64,
    ErrFolderBusy = 1000, // another process holds the lock of a folder past the wait (FolderLock)
};

class PlatformError : public std::runtime_error {
public:
    PlatformError(int code, int sysErrno, const std::string& what)
        : std::runtime_error(what), code_(code), errno_(sysErrno) {}
    int code() const { return code_; }
    int sysErrno() const { return errno_; }

private:
    int code_;
    int errno_;
};

// The handler's code for a failed system call; renaming widens what counts as a refused name.
int errorCodeForErrno(int sysErrno, bool renaming = false);

// Throws PlatformError for errno (as set by the failed call), naming the operation and path.
[[noreturn]] void throwErrno(const std::string& operation, const std::string& path,
                             bool renaming = false);

// The handler's answer for a failed file or device step.
enum class ErrorAnswer { Retry, GiveUp };
// Shows the handler's message and answers; on the fatal path it does not return.
using ErrorHandler = std::function<ErrorAnswer(const PlatformError&)>;

// Runs a file or device step under the handler: Retry runs it again, GiveUp ends it. True when
// the step completed, false when it was given up. Without a handler the failure propagates.
template <class Attempt> bool retrying(const ErrorHandler& handler, Attempt&& attempt) {
    for (;;) {
        try {
            attempt();
            return true;
        } catch (const PlatformError& e) {
            if (!handler)
                throw;
            if (handler(e) == ErrorAnswer::GiveUp)
                return false;
        }
    }
}

} // namespace platform
