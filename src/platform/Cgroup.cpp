/*
 * Works out which cgroup folders apply to this process for a given controller, from the process's
 * own folder up to the root of the mount. cgroupFolders reads /proc/self/cgroup line by line and
 * has selfAndParents expand each matching path; the flag in a result is false for the unified
 * hierarchy and true for a controller's own one. The folders are built as text and not checked for
 * existence.
 */
#include "platform/Cgroup.h"

#include <fstream>

namespace platform {

namespace {

constexpr const char* CgroupRoot = "/sys/fs/cgroup";

// The folder and every folder above it up to the mount's root.
std::vector<std::string> selfAndParents(const std::string& mount, std::string path) {
    std::vector<std::string> out;
    // "/a/b" yields the mount with "/a/b", then with "/a", then the mount alone.
    for (;;) {
        out.push_back(mount + path);
        const auto slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos)
            return out;
        path.erase(slash);
    }
}

bool hasController(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        // Whole names are compared, so "cpu" is not found in "cpuset,cpuacct".
        if (list.substr(0, comma) == name)
            return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

} // namespace

std::string firstLine(const std::string& path) {
    // A file that cannot be opened gives an empty string, just like an empty first line.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::vector<CgroupFolders> cgroupFolders(std::string_view controller) {
    std::vector<CgroupFolders> out;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // "ID:CONTROLLERS:PATH"; the unified hierarchy has no controllers.
        const auto a = line.find(':');
        // Only the first two colons separate fields, so the path may contain more of them.
        const auto b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        // Left as "/", the root would be listed twice, once with a trailing slash.
        if (path == "/")
            path.clear();
        if (controllers.empty()) {
            out.push_back({selfAndParents(CgroupRoot, path), false});
        } else if (hasController(controllers, controller)) {
            // Mounted under the controllers' names; a joint mount is linked as the controller.
            const std::string root = std::string(CgroupRoot) + "/";
            out.push_back({selfAndParents(root + controllers, path), true});
            if (controllers != controller)
                out.push_back({selfAndParents(root + std::string(controller), path), true});
        }
    }
    return out;
}

} // namespace platform
