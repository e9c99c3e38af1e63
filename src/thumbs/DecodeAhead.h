#pragma once
// Decode-ahead of a thumbnail page: worker threads decode the files of the page, then of the
// next one, into plain pictures (reduced where the format allows, or taken from the shared
// thumbnail cache), while the page's own thread draws them one by one in the page's order.
// The workers call only the image library, thread-safe plug-ins and the cache; they never see App
// or the toolkit.
#include "imaging/ThumbDecode.h"
#include "thumbs/ThumbCache.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace thumbs {

// One file to decode for a thumbnail of at least minWidth x minHeight: of a library format
// (ImageFormat 2 to 4), or through a thread-safe plug-in that makes thumbnails.
struct DecodeJob {
    std::string path;
    int format = 0;
    int minWidth = 0;
    int minHeight = 0;
    const imaging::PluginModule* plugin = nullptr; // for plug-in formats; loaded for the run
    bool operator==(const DecodeJob&) const = default;
};

struct DecodeResult {
    imaging::ThumbPicture picture;
    std::optional<FileStamp> stamp; // the file as it was decoded; nothing if it changed meanwhile
};

// One job on the calling thread: the cache (when it holds the file and the thumbnail fits in its
// size), else a decode, whose thumbnail or failure then goes into the cache.
DecodeResult produceThumbnail(imglib::Library& lib, const ThumbCache& cache, const DecodeJob& job,
                              const imaging::Admit& admit = {});

// How long the page waits: for one file from the start of its decode, and for the files of a
// page from its plan. A decode that cannot be stopped runs on, its late picture thrown away; the
// page's own decodes (it decodes queued files while it waits) end before it goes on, and it
// starts none once its time is spent. A file given up shows as undecodable.
struct TimeLimits {
    std::chrono::milliseconds file{10'000};
    std::chrono::milliseconds page{30'000};
};

class DecodeAhead {
public:
    // Pictures waiting to be drawn and decodes under way (their pictures and what the decoder
    // holds beside them), the page's own decodes included, stay below budgetBytes together (one
    // at a time may exceed it).
    static constexpr std::size_t DefaultBudget = std::size_t(128) << 20;
    static constexpr std::size_t MaxBudget = std::size_t(256) << 20;

    // The budget for a machine with this much memory available: a quarter of it, no less than
    // DefaultBudget and no more than MaxBudget.
    static std::size_t budgetFor(std::uint64_t availableBytes);

    DecodeAhead(imglib::Library& lib, ThumbCache cache, unsigned workers,
                std::size_t budgetBytes = DefaultBudget, TimeLimits limits = {});
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The jobs wanted from now on, in the order they will be taken, for a page whose time starts
    // now. Queued jobs and pictures not among them are dropped; decodes under way that are not
    // are thrown away when they end.
    void plan(const std::vector<DecodeJob>& jobs);

    // The picture of the job, of the file as it is now: a finished one, else the one under way
    // (decoding queued jobs on this thread until it ends), else decoded on this thread. A picture
    // of a file that has changed since is decoded again. Past the limits, a failure instead.
    DecodeResult take(const DecodeJob& job);

    // For a decode the page's thread starts now: true once the file's or the page's time is
    // spent (to stop the decode with, by imglib::StopWhen). On the page's thread only.
    std::function<bool()> lateFromNow() const;

    const ThumbCache& cache() const { return cache_; }
    unsigned workers() const { return unsigned(threads_.size()); }

private:
    using Clock = std::chrono::steady_clock;
    enum class Stage { Queued, Running, Done };
    struct Entry {
        DecodeJob job;
        Stage stage = Stage::Queued;
        Clock::time_point started; // while Running
        // Set when a running decode is dropped: the image library's decoders then stop early.
        std::shared_ptr<std::atomic<bool>> unwanted;
        bool dropped = false; // left out of the plan while running
        std::size_t bytes = 0;
        DecodeResult result;
    };

    void work();
    // Takes the first queued job and decodes it on this thread; the lock is held on entry and on
    // return, released while the decode runs. For the page's thread (forPage) a decode that
    // would have to wait for room is queued again unstarted, and the answer is false.
    bool runNext(std::unique_lock<std::mutex>& lock, bool forPage = false);
    // Waits for room for a decode; with refused given, sets it and answers false instead.
    bool admit(const std::string& path, std::size_t bytes, std::size_t& admitted,
               bool* refused = nullptr);
    void admitHere(std::size_t bytes, std::size_t& admitted);
    DecodeResult decodeHere(const DecodeJob& job);
    void drop(std::unordered_map<std::string, Entry>::iterator it);
    bool wanted(const std::string& path) const;
    // Waits while the job's entry runs, decoding queued jobs meanwhile; false when the entry's
    // or the page's time ran out first.
    bool waitWhileRunning(std::unique_lock<std::mutex>& lock, const std::string& path);
    bool pageTimeLeft() const { return Clock::now() < pageDeadline_; }

    imglib::Library& lib_;
    const ThumbCache cache_;
    const std::size_t budget_;
    const TimeLimits limits_;
    Clock::time_point pageDeadline_ = Clock::time_point::max();
    std::mutex mutex_;
    std::condition_variable changed_; // queue, budget or a decode's end
    std::deque<std::string> queue_;
    std::unordered_map<std::string, Entry> entries_;
    std::size_t held_ = 0;    // bytes of finished pictures and admitted decodes
    std::size_t running_ = 0; // of which admitted decodes, the page's own included
    std::string waitingFor_;
    bool pageWaits_ = false; // the page's own decode waits for room: no worker starts one
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace thumbs
