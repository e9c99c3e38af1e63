#pragma once
// The control groups the process belongs to, for the limits they set on it.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The folders of one hierarchy that hold the process's limits of a controller: its own group's
// folder first, then each above it up to the root.
struct CgroupFolders {
    std::vector<std::string> folders;
    bool v1 = false; // cgroup v1's files (cpu.cfs_quota_us …), else v2's (cpu.max …)
};

// The hierarchies of the controller ("cpu", "memory") the process is in: the unified one (v2) and
// the v1 one that has the controller, as /proc/self/cgroup tells.
std::vector<CgroupFolders> cgroupFolders(std::string_view controller);

// The first line of a small file; empty when it cannot be read.
std::string firstLine(const std::string& path);

} // namespace platform
