#include "platform/LargeBlocks.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

namespace platform {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t Page = 4096;
} // namespace

void adviseHugePages(void* p, std::size_t bytes) {
    if (p == nullptr || bytes < 2 * HugePage)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(Page - 1);
    // Only a hint: without huge pages the block works as before.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void returnLargeFreedBlocks() {
    // A fixed threshold also ends the allocator's own raising of it.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
}

} // namespace platform
