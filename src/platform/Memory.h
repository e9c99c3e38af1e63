#pragma once
// How much memory the process may take without pushing the machine into swap: work that holds
// large buffers for a while (decodes run ahead) is sized by it.
#include <cstdint>
#include <string_view>

namespace platform {

// Bytes available now: the system's estimate (MemAvailable), lowered to what is left under the
// process's control group's memory limit where one is set.
std::uint64_t availableMemory();

// Gives the memory the allocator keeps free for later back to the system. Large buffers freed on
// threads of their own stay with those threads' arenas otherwise, and add up.
void returnFreeMemory();

// MemAvailable of a /proc/meminfo text, in bytes; 0 when it has none.
std::uint64_t memAvailableOf(std::string_view meminfo);

} // namespace platform
