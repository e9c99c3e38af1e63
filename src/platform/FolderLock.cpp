#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(const std::string& folder, Kind kind) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    const int operation = kind == Kind::Exclusive ? LOCK_EX : LOCK_SH;
    int r;
    do
        r = ::flock(fd, operation);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing the descriptor releases the lock
}

} // namespace platform
