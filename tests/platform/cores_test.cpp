/*
 * Checks how the number of usable cores is found: quotaCores() reads a quota and a period from one
 * line or from two strings, and readUsableCores() must respect the affinity mask.
 */
#include "platform/Cores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

TEST(Cores, QuotaLinesGiveWholeCoresRoundedUp) {
    struct Case {
        const char* cpuMax;
        unsigned cores;
    };
    // Quota divided by period, rounded up: 150000 / 100000 = 1.5 gives 2. The result 0 means no
    // usable limit: "max", a missing part, or a zero or negative number.
    const Case v2[] = {
        {"max 100000", 0},    {"200000 100000", 2}, {"150000 100000", 2}, {"50000 100000", 1},
        {"100000 100000", 1}, {"0 100000", 0},      {"100000 0", 0},      {"", 0},
        {"junk", 0},          {"100000", 0},        {"-1 100000", 0},
    };
    for (const Case& c : v2)
        EXPECT_EQ(quotaCores(c.cpuMax), c.cores) << c.cpuMax;

    EXPECT_EQ(quotaCores("-1", "100000"), 0u);
    EXPECT_EQ(quotaCores("400000", "100000"), 4u);
    EXPECT_EQ(quotaCores("250000", "100000"), 3u);
    EXPECT_EQ(quotaCores("", "100000"), 0u);
    EXPECT_EQ(quotaCores("100000", ""), 0u);
}

// A process limited to one core counts one. Run in a child, which may change its own affinity
// without touching the test's.
TEST(Cores, FollowTheAffinityMask) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_GE(readUsableCores(), 1u);
    EXPECT_LE(readUsableCores(), unsigned(CPU_COUNT(&all)));
    // Core 0 may lie outside the mask, so the lowest allowed core is looked up.
    int first = -1;
    for (int c = 0; c < CPU_SETSIZE && first < 0; ++c)
        if (CPU_ISSET(c, &all))
            first = c;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        const bool ok = sched_setaffinity(0, sizeof one, &one) == 0 && readUsableCores() == 1;
        // Expectations failing in the child would not reach the parent, so the exit status carries
        // the result. _exit also skips the exit handlers copied from the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
