#pragma once
// Threads for one decode of a plug-in whose library runs threads of its own. A host decodes
// several files at once, one on each core it may use; a decode takes the cores the process may
// use (its affinity mask within its CPU quota) shared among the decodes under way when it
// starts, so that the libraries' threads together stay within those cores.
#include "platform/Cores.h"

#include <algorithm>
#include <atomic>

namespace plugin {

class DecodeThreads {
public:
    DecodeThreads()
        : share_(std::max(1u, platform::usableCores() / (running().fetch_add(1) + 1))) {}
    ~DecodeThreads() { running().fetch_sub(1); }
    DecodeThreads(const DecodeThreads&) = delete;
    DecodeThreads& operator=(const DecodeThreads&) = delete;

    // Threads this decode may run, the caller's own included: at least 1.
    unsigned share() const { return share_; }

private:
    static std::atomic<unsigned>& running() {
        static std::atomic<unsigned> count{0};
        return count;
    }

    unsigned share_;
};

} // namespace plugin
