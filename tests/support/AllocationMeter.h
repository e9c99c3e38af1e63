#pragma once
// The most heap memory a stretch of code held at once, counted through the hooks of the
// sanitizer's allocator (every malloc and new of every library in the process). Builds without
// AddressSanitizer have no such hooks: available() is false there.
#include <atomic>
#include <cstddef>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
}

namespace testsupport {

class AllocationMeter {
public:
    static bool available() { return __sanitizer_install_malloc_and_free_hooks != nullptr; }

    // Counting runs from construction to destruction; meters do not nest.
    AllocationMeter() {
        static const bool installed =
            available() && __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        (void)installed;
        counts().held = 0;
        counts().peak = 0;
        counts().on = true;
    }
    ~AllocationMeter() { counts().on = false; }
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    std::size_t peak() const { return std::size_t(counts().peak.load()); }

private:
    struct Counts {
        std::atomic<bool> on{false};
        std::atomic<long long> held{0}; // may dip below 0: blocks made before counting began
        std::atomic<long long> peak{0};
    };
    static Counts& counts() {
        static Counts c;
        return c;
    }
    static void onMalloc(const volatile void*, std::size_t size) {
        Counts& c = counts();
        if (!c.on)
            return;
        const long long now = c.held += (long long)size;
        for (long long seen = c.peak; now > seen && !c.peak.compare_exchange_weak(seen, now);)
            ;
    }
    static void onFree(const volatile void* p) {
        Counts& c = counts();
        if (c.on && p)
            c.held -= (long long)__sanitizer_get_allocated_size(p);
    }
};

} // namespace testsupport
