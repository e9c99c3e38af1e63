#pragma once
// Threads for one decode of a plug-in whose library runs threads of its own. A host decodes
// several files at once, one on each core it may use; a decode takes the cores of the process
// shared among the decodes under way when it starts, so that the libraries' threads together
// stay within those cores.
#include <algorithm>
#include <atomic>
#include <sched.h>

namespace plugin {

class DecodeThreads {
public:
    DecodeThreads() : share_(std::max(1u, cores() / (running().fetch_add(1) + 1))) {}
    ~DecodeThreads() { running().fetch_sub(1); }
    DecodeThreads(const DecodeThreads&) = delete;
    DecodeThreads& operator=(const DecodeThreads&) = delete;

    // Threads this decode may run, the caller's own included: at least 1.
    unsigned share() const { return share_; }

    // The cores the process may run on, read once.
    static unsigned cores() {
        static const unsigned count = [] {
            cpu_set_t set;
            CPU_ZERO(&set);
            return sched_getaffinity(0, sizeof set, &set) == 0
                       ? unsigned(std::max(CPU_COUNT(&set), 1))
                       : 1u;
        }();
        return count;
    }

private:
    static std::atomic<unsigned>& running() {
        static std::atomic<unsigned> count{0};
        return count;
    }

    unsigned share_;
};

} // namespace plugin
