#include "platform/Memory.h"

#include "platform/Cgroup.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string>

namespace platform {

namespace {

// A whole number of a line; false for "max" and anything else.
bool number(const std::string& text, std::uint64_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end != text.data();
}

// Beyond this a v1 limit stands for none (the kernel writes the largest page-aligned value).
constexpr std::uint64_t NoLimit = std::uint64_t(1) << 60;

// What the tightest memory limit of the process's groups leaves; nothing set: the largest value.
std::uint64_t cgroupLeft() {
    std::uint64_t least = UINT64_MAX;
    for (const CgroupFolders& h : cgroupFolders("memory"))
        for (const std::string& f : h.folders) {
            std::uint64_t limit = 0, used = 0;
            const bool read = h.v1 ? number(firstLine(f + "/memory.limit_in_bytes"), limit) &&
                                         number(firstLine(f + "/memory.usage_in_bytes"), used)
                                   : number(firstLine(f + "/memory.max"), limit) &&
                                         number(firstLine(f + "/memory.current"), used);
            if (read && limit < NoLimit)
                least = std::min(least, limit > used ? limit - used : 0);
        }
    return least;
}

} // namespace

std::uint64_t memAvailableOf(std::string_view meminfo) {
    constexpr std::string_view Key = "MemAvailable:";
    const auto at = meminfo.find(Key);
    if (at == std::string_view::npos || (at != 0 && meminfo[at - 1] != '\n'))
        return 0;
    std::string_view rest = meminfo.substr(at + Key.size());
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    std::uint64_t kib = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), kib);
    return ec == std::errc() && end != rest.data() ? kib * 1024 : 0;
}

std::uint64_t availableMemory() {
    std::ifstream in("/proc/meminfo");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::min(memAvailableOf(text), cgroupLeft());
}

void returnFreeMemory() {
    malloc_trim(0);
}

} // namespace platform
