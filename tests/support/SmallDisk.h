#pragma once
// A small tmpfs mounted over a fresh folder: a disk that fills up, or that is write-protected
// and released again. Mounting needs root; tests skip without it.
#include "support/TempFolder.h"

#include <string>
#include <sys/mount.h>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(const char* options = "size=64k") : options_(options) {
        mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options_.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount(dir_.path().c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    std::string folder() const { return dir_.folder(); }
    // The write-protect switch: true when the disk took the new state.
    bool writeProtect(bool on) {
        const unsigned long flags = MS_REMOUNT | (on ? MS_RDONLY : 0);
        return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", flags, options_.c_str()) == 0;
    }

private:
    TempFolder dir_{"disk"};
    std::string options_;
    bool mounted_ = false;
};

} // namespace testsupport
