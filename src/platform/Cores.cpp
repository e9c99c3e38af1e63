/*
 * Works out how many cores are worth keeping busy: the CPUs of the affinity mask, capped by the
 * tightest CPU quota among the process's control groups. Quota text is parsed into a quota and a
 * period, whose quotient is rounded up to whole cores; 0 stands for "no limit" until
 * readUsableCores drops it. usableCores keeps its first answer, so a later change of mask or quota
 * shows in readUsableCores alone.
 */
#include "platform/Cores.h"

#include "platform/Cgroup.h"

#include <algorithm>
#include <charconv>
#include <sched.h>

namespace platform {

namespace {

// A whole number at the start of text, after blanks; false when there is none.
bool number(std::string_view text, std::int64_t& out) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return false;
    text.remove_prefix(start);
    // from_chars skips no blanks, hence the trimming above. A word such as "max" is an error here,
    // which quotaCores turns into 0.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end != text.data();
}

unsigned coresOf(std::int64_t quota, std::int64_t period) {
    if (quota <= 0 || period <= 0)
        return 0;
    // Quota 150000 over period 100000 gives 2 cores, and 50000 gives 1.
    return unsigned(std::min<std::int64_t>((quota + period - 1) / period, 1 << 20));
}

unsigned affinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return unsigned(std::max(CPU_COUNT(&set), 1));
}

// The smallest CPU quota any group of the process sets; 0 when none sets one.
unsigned cgroupCores() {
    unsigned least = 0;
    for (const CgroupFolders& h : cgroupFolders("cpu"))
        for (const std::string& f : h.folders) {
            const unsigned q = h.v1 ? quotaCores(firstLine(f + "/cpu.cfs_quota_us"),
                                                 firstLine(f + "/cpu.cfs_period_us"))
                                    : quotaCores(firstLine(f + "/cpu.max"));
            // 0 means no limit, so it must not win the minimum.
            if (q != 0 && (least == 0 || q < least))
                least = q;
        }
    return least;
}

} // namespace

unsigned quotaCores(std::string_view cpuMax) {
    const auto blank = cpuMax.find(' ');
    if (blank == std::string_view::npos)
        return 0;
    std::int64_t quota = 0, period = 0;
    // The second part keeps its leading blank, which number() skips.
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
