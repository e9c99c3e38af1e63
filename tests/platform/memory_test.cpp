/*
 * Checks the parser of meminfo text against fixed samples, then asks the running system once for a
 * real figure.
 */
#include "platform/Memory.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

TEST(Memory, AvailableMemoryIsReadFromTheSystemsEstimate) {
    const struct {
        const char* text;
        // Kilobytes are scaled by 1024, so 8000000 kB gives 8192000000 bytes, more than 32 bits
        // hold.
        std::uint64_t bytes;
    } cases[] = {
        {"MemTotal:       16000000 kB\nMemFree:  1 kB\nMemAvailable:    8000000 kB\n",
         8000000ull * 1024},
        {"MemAvailable: 12 kB\n", 12 * 1024},
        {"MemTotal:       16000000 kB\nMemFree:  1 kB\n", 0}, // kernels before 3.14
        {"XMemAvailable: 12 kB\n", 0},
        {"MemAvailable: kB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(memAvailableOf(c.text), c.bytes) << c.text;
    EXPECT_GT(availableMemory(), 0u);
}

} // namespace
