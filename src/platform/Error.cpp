#include "platform/Error.h"

#include <cerrno>
#include <cstring>

namespace platform {

int errorCodeForErrno(int sysErrno, bool renaming) {
    switch (sysErrno) {
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    // A place that went away (a folder moved, a stick pulled, a share gone): the user can put it
    // back and retry, or give the operation up.
    case ENOENT:
    case ENOTDIR:
    case ESTALE:
    case ENOTCONN:
        return ErrNotReady;
    case ENOSPC:
    case EDQUOT:
        return ErrNoSpace;
    case EROFS:
        return ErrWriteProtected;
    case EACCES:
    case EPERM:
        return ErrAccessDenied;
    case EINVAL:
    case ENAMETOOLONG:
    case EEXIST:
    case ENOTEMPTY:
        return renaming ? ErrNameRefused : ErrUnexpected;
    default:
        return ErrUnexpected;
    }
}

void throwErrno(const std::string& operation, const std::string& path, bool renaming) {
    const int e = errno;
    throw PlatformError(errorCodeForErrno(e, renaming), e,
                        operation + " \"" + path + "\": " + std::strerror(e));
}

} // namespace platform
