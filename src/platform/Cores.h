#pragma once
// How many cores this process may keep busy: the work that runs in parallel (decode-ahead
// workers, row bands) is sized by it.
#include <cstdint>
#include <string_view>

namespace platform {

// The cores of the process's affinity mask, lowered to its control group's CPU quota where one is
// set; at least 1. Read on the first call and kept for the run.
unsigned usableCores();

// The same, read now.
unsigned readUsableCores();

// The cores a CPU quota line stands for, rounded up; 0 when it sets no limit. Takes cgroup v2's
// "QUOTA PERIOD" ("max PERIOD" for none) or, for cgroup v1, "QUOTA" with the period apart
// (periodV1; a quota of -1 for none).
unsigned quotaCores(std::string_view cpuMax);
unsigned quotaCores(std::string_view quotaV1, std::string_view periodV1);

} // namespace platform
