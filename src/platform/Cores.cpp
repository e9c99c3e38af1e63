#include "platform/Cores.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sched.h>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const char* CgroupRoot = "/sys/fs/cgroup";

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// A whole number at the start of text, after blanks; nothing when there is none.
bool number(std::string_view text, std::int64_t& out) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end != text.data();
}

unsigned coresOf(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0)
        return 0;
    return unsigned(std::min<std::int64_t>((quota + period - 1) / period, 1 << 20));
}

unsigned affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return unsigned(std::max(CPU_COUNT(&set), 1));
}

// The folder and every folder above it up to the mount's root.
std::vector<std::string> selfAndParents(const std::string& mount, std::string path) {
    std::vector<std::string> out;
    for (;;) {
        out.push_back(mount + path);
        const auto slash = path.find_last_of('/');
        if (path.empty() || slash == std::string::npos)
            return out;
        path.erase(slash);
    }
}

// The smallest quota of the folders; 0 when none sets one.
unsigned quotaOfFolders(const std::vector<std::string>& folders, bool v1) {
    unsigned least = 0;
    for (const std::string& f : folders) {
        const unsigned q =
            v1 ? quotaCores(firstLine(f + "/cpu.cfs_quota_us"), firstLine(f + "/cpu.cfs_period_us"))
               : quotaCores(firstLine(f + "/cpu.max"));
        if (q != 0 && (least == 0 || q < least))
            least = q;
    }
    return least;
}

bool hasController(std::string_view list, std::string_view name) {
    while (!list.empty()) {
        const auto comma = list.find(',');
        if (list.substr(0, comma) == name)
            return true;
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return false;
}

// The CPU quota of the process's control group (v2, or v1's cpu controller); 0 when none is set.
unsigned cgroupCores() {
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // "ID:CONTROLLERS:PATH"; v2 has no controllers.
        const auto a = line.find(':');
        const auto b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        if (path == "/")
            path.clear();
        if (controllers.empty()) {
            if (const unsigned q = quotaOfFolders(selfAndParents(CgroupRoot, path), false))
                return q;
        } else if (hasController(controllers, "cpu")) {
            // Mounted under the controllers' names, or linked as "cpu".
            const std::string named = std::string(CgroupRoot) + "/" + controllers;
            unsigned q = quotaOfFolders(selfAndParents(named, path), true);
            if (q == 0 && controllers != "cpu")
                q = quotaOfFolders(selfAndParents(std::string(CgroupRoot) + "/cpu", path), true);
            if (q != 0)
                return q;
        }
    }
    return 0;
}

} // namespace

unsigned quotaCores(std::string_view cpuMax) {
    const auto blank = cpuMax.find(' ');
    if (blank == std::string_view::npos)
        return 0;
    std::int64_t quota = 0, period = 0;
    if (!number(cpuMax.substr(0, blank), quota) || !number(cpuMax.substr(blank), period))
        return 0;
    return coresOf(quota, period);
}

unsigned quotaCores(std::string_view quotaV1, std::string_view periodV1) {
    std::int64_t quota = 0, period = 0;
    if (!number(quotaV1, quota) || !number(periodV1, period))
        return 0;
    return coresOf(quota, period);
}

unsigned readUsableCores() {
    const unsigned mask = affinityCores();
    const unsigned quota = cgroupCores();
    return quota != 0 ? std::min(mask, quota) : mask;
}

unsigned usableCores() {
    static const unsigned cores = readUsableCores();
    return cores;
}

} // namespace platform
