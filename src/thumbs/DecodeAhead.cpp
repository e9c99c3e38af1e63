#include "thumbs/DecodeAhead.h"

#include "platform/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace thumbs {

namespace {

// Whether a w x h thumbnail has the shape of a fileW x fileH picture, within a pixel of rounding.
// One of the other shape was made of a photo without turning it upright (by an older program,
// or one that ignores the photo's orientation) and is made again.
bool sameShape(int w, int h, int fileW, int fileH) {
    const std::int64_t skew = std::int64_t(w) * fileH - std::int64_t(h) * fileW;
    return std::abs(skew) <= std::int64_t(fileW) + fileH;
}

// A cached thumbnail serves a true-colour file whose header reads and that the library would
// decode, when it has the picture's shape and is at least as large as the thumbnail or the file
// itself.
std::optional<imaging::ThumbPicture> fromCache(const imglib::Library& lib, const ThumbCache& cache,
                                               const DecodeJob& job, const FileStamp& stamp,
                                               const platform::BitmapInfoHeader& header) {
    if (header.biBitCount != 24 || !imaging::withinLimits(header, lib.limits()))
        return std::nullopt;
    const std::optional<imglib::BgrPicture> found = cache.find(job.path, stamp);
    if (!found)
        return std::nullopt;
    const int fileHeight = std::abs(header.biHeight);
    if (!sameShape(found->width, found->height, header.biWidth, fileHeight))
        return std::nullopt;
    const bool wide = found->width >= job.minWidth || found->width >= header.biWidth;
    const bool tall = found->height >= job.minHeight || found->height >= fileHeight;
    if (!wide || !tall)
        return std::nullopt;
    return imaging::thumbFromBgr(*found, header);
}

// The file's header as the job's decoder reads it; false when it does not read.
bool headerOf(imglib::Library& lib, const DecodeJob& job, platform::BitmapInfoHeader& out) {
    if (job.plugin != nullptr) {
        PluginPictureInfo info{};
        if (job.plugin->getPictureInfo(job.path, info) != PLUGIN_OK)
            return false;
        out = imaging::headerFromInfo(info);
        return true;
    }
    platform::BitmapInfo info{};
    if (lib.headerOf(job.path, info) != 0)
        return false;
    out = info.bmiHeader;
    return true;
}

imaging::ThumbPicture decode(imglib::Library& lib, const DecodeJob& job, int minWidth,
                             int minHeight, const imaging::Admit& admit) {
    if (job.plugin != nullptr)
        return imaging::pluginThumbnail(*job.plugin, job.path, minWidth, minHeight, admit);
    return imaging::decodeForThumbnail(lib, job.path, job.format, minWidth, minHeight, admit);
}

// What a large decode held goes back to the system as it ends, so that the budget bounds what
// the process keeps, not only what it uses.
void returnLargeDecode(std::size_t admitted) {
    constexpr std::size_t Large = std::size_t(32) << 20;
    if (admitted >= Large)
        platform::returnFreeMemory();
}

// What the page gets for a file given up at its time limit: a decode too costly to make.
DecodeResult timedOut() {
    DecodeResult r;
    r.picture.status = imglib::ErrTooLarge;
    return r;
}

bool recordedAsFailure(std::uint32_t status) {
    return status == imglib::ErrBadData || status == imglib::ErrUnsupported;
}

} // namespace

DecodeResult produceThumbnail(imglib::Library& lib, const ThumbCache& cache, const DecodeJob& job,
                              const imaging::Admit& admit) {
    DecodeResult r;
    r.stamp = stampOf(job.path);
    const bool cached = r.stamp && cache.holds(job.path) && job.minWidth <= ThumbCache::LargeSize &&
                        job.minHeight <= ThumbCache::LargeSize;
    int minWidth = job.minWidth;
    int minHeight = job.minHeight;
    if (cached) {
        platform::BitmapInfoHeader h{};
        if (headerOf(lib, job, h)) {
            if (auto picture = fromCache(lib, cache, job, *r.stamp, h)) {
                r.picture = std::move(*picture);
                return r;
            }
            // Decoded large enough for the cache's thumbnail as well.
            const auto [w, ht] = ThumbCache::largeSize(h.biWidth, std::abs(h.biHeight));
            minWidth = std::max(minWidth, w);
            minHeight = std::max(minHeight, ht);
        }
        if (cache.failedBefore(job.path, *r.stamp)) {
            r.picture.status = imglib::ErrBadData;
            return r;
        }
    }
    r.picture = decode(lib, job, minWidth, minHeight, admit);
    if (r.picture.abandoned)
        return r;
    if (stampOf(job.path) != r.stamp) {
        r.stamp.reset();
        return r;
    }
    if (cached && r.picture.status == 0)
        cache.store(job.path, *r.stamp, job.format, r.picture);
    else if (cached && recordedAsFailure(r.picture.status))
        cache.storeFailure(job.path, *r.stamp);
    return r;
}

std::size_t DecodeAhead::budgetFor(std::uint64_t availableBytes) {
    return std::size_t(std::clamp<std::uint64_t>(availableBytes / 4, DefaultBudget, MaxBudget));
}

DecodeAhead::DecodeAhead(imglib::Library& lib, ThumbCache cache, unsigned workers,
                         std::size_t budgetBytes, TimeLimits limits)
    : lib_(lib), cache_(std::move(cache)), budget_(budgetBytes), limits_(limits) {
    for (unsigned i = 0; i < workers; ++i)
        threads_.emplace_back([this] { work(); });
}

DecodeAhead::~DecodeAhead() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void DecodeAhead::drop(std::unordered_map<std::string, Entry>::iterator it) {
    Entry& e = it->second;
    if (e.stage == Stage::Running) {
        e.dropped = true;
        *e.unwanted = true;
        return;
    }
    held_ -= e.bytes;
    entries_.erase(it);
}

void DecodeAhead::plan(const std::vector<DecodeJob>& jobs) {
    {
        std::lock_guard lock(mutex_);
        pageDeadline_ = Clock::now() + limits_.page;
        std::unordered_map<std::string, const DecodeJob*> next;
        for (const DecodeJob& job : jobs)
            next.emplace(job.path, &job);
        for (auto it = entries_.begin(); it != entries_.end();) {
            const auto found = next.find(it->first);
            auto current = it++;
            if (found == next.end() || !(*found->second == current->second.job))
                drop(current);
            else
                current->second.dropped = false;
        }
        queue_.clear();
        for (const DecodeJob& job : jobs) {
            const auto [it, added] = entries_.try_emplace(job.path);
            if (added)
                it->second.job = job;
            if (it->second.stage == Stage::Queued && !it->second.dropped)
                queue_.push_back(job.path);
        }
    }
    changed_.notify_all();
}

bool DecodeAhead::wanted(const std::string& path) const {
    const auto it = entries_.find(path);
    return !stopping_ && it != entries_.end() && !it->second.dropped;
}

bool DecodeAhead::admit(const std::string& path, std::size_t bytes, std::size_t& admitted,
                        bool* refused) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!wanted(path))
            return false;
        // The decode the page waits for waits only for the decodes under way (the finished
        // pictures are the page's to take after it), and meanwhile no other one starts.
        const bool forPage = waitingFor_ == path;
        const bool room = held_ + bytes <= budget_ || (forPage ? running_ == 0 : held_ == 0);
        if (room && (forPage || !pageWaits_))
            break;
        // The page's thread never waits here: the room may be the pictures it is to take.
        if (refused != nullptr) {
            *refused = true;
            return false;
        }
        pageWaits_ = pageWaits_ || forPage;
        changed_.wait(lock);
    }
    if (waitingFor_ == path && pageWaits_) {
        pageWaits_ = false;
        changed_.notify_all();
    }
    held_ += bytes;
    running_ += bytes;
    admitted = bytes;
    return true;
}

// The page's own decode, as the one it waits for above.
void DecodeAhead::admitHere(std::size_t bytes, std::size_t& admitted) {
    std::unique_lock lock(mutex_);
    pageWaits_ = true;
    changed_.wait(lock, [&] { return running_ == 0 || held_ + bytes <= budget_; });
    pageWaits_ = false;
    held_ += bytes;
    running_ += bytes;
    admitted = bytes;
}

std::function<bool()> DecodeAhead::lateFromNow() const {
    const Clock::time_point deadline = std::min(Clock::now() + limits_.file, pageDeadline_);
    return [deadline] { return Clock::now() >= deadline; };
}

DecodeResult DecodeAhead::decodeHere(const DecodeJob& job) {
    std::size_t admitted = 0;
    const imglib::StopWhen late(lateFromNow());
    DecodeResult result = produceThumbnail(lib_, cache_, job, [&](std::size_t bytes) {
        admitHere(bytes, admitted);
        return true;
    });
    returnLargeDecode(admitted);
    {
        std::lock_guard lock(mutex_);
        held_ -= admitted;
        running_ -= admitted;
    }
    changed_.notify_all();
    return result;
}

void DecodeAhead::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        runNext(lock);
    }
}

bool DecodeAhead::runNext(std::unique_lock<std::mutex>& lock, bool forPage) {
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    const auto it = entries_.find(path);
    if (it == entries_.end() || it->second.stage != Stage::Queued)
        return true;
    it->second.stage = Stage::Running;
    it->second.started = Clock::now();
    const auto unwanted = it->second.unwanted = std::make_shared<std::atomic<bool>>(false);
    const DecodeJob job = it->second.job;
    lock.unlock();
    std::size_t admitted = 0;
    bool refused = false;
    // The page's thread stops a decode it helps with once the page's time is spent.
    const Clock::time_point until = forPage ? pageDeadline_ : Clock::time_point::max();
    imglib::StopWhen stop([&] { return unwanted->load() || Clock::now() >= until; });
    DecodeResult result = produceThumbnail(lib_, cache_, job, [&](std::size_t bytes) {
        return admit(path, bytes, admitted, forPage ? &refused : nullptr);
    });
    returnLargeDecode(admitted);
    lock.lock();
    running_ -= admitted;
    const auto done = entries_.find(path);
    if (refused && done != entries_.end() && !done->second.dropped) {
        done->second.stage = Stage::Queued; // first again, for a worker or the page itself
        queue_.push_front(path);
        changed_.notify_all();
        return false;
    }
    if (done == entries_.end() || done->second.dropped || result.picture.abandoned ||
        stop.stopped()) {
        held_ -= admitted;
        if (done != entries_.end())
            entries_.erase(done);
    } else {
        // What the decoder held beside the picture is free again.
        const imaging::ThumbPicture& p = result.picture;
        const std::size_t kept = std::min(admitted, p.pixels.size() + p.description.size());
        held_ -= admitted - kept;
        done->second.stage = Stage::Done;
        done->second.bytes = kept;
        done->second.result = std::move(result);
    }
    changed_.notify_all();
    return true;
}

DecodeResult DecodeAhead::take(const DecodeJob& job) {
    std::optional<DecodeResult> result;
    {
        std::unique_lock lock(mutex_);
        auto it = entries_.find(job.path);
        if (it != entries_.end() && !(it->second.job == job)) {
            drop(it);
            it = entries_.end();
        }
        if (it != entries_.end() && it->second.stage == Stage::Running) {
            if (!waitWhileRunning(lock, job.path)) {
                drop(entries_.find(job.path)); // its picture is thrown away when it comes
                return timedOut();
            }
            it = entries_.find(job.path);
        }
        if (it != entries_.end() && it->second.stage == Stage::Done) {
            result = std::move(it->second.result);
            held_ -= it->second.bytes;
            changed_.notify_all();
        }
        if (it != entries_.end())
            entries_.erase(it); // a queued one is skipped by the workers from now on
    }
    if (!result || result->stamp != stampOf(job.path)) {
        if (!pageTimeLeft())
            return timedOut();
        result = decodeHere(job);
    }
    return std::move(*result);
}

bool DecodeAhead::waitWhileRunning(std::unique_lock<std::mutex>& lock, const std::string& path) {
    waitingFor_ = path;
    changed_.notify_all();
    const auto running = [&] {
        const auto e = entries_.find(path);
        return e != entries_.end() && e->second.stage == Stage::Running;
    };
    const auto deadline = [&] {
        return std::min(entries_.find(path)->second.started + limits_.file, pageDeadline_);
    };
    // Meanwhile this thread decodes what is queued next, as a worker does: with few workers the
    // page would otherwise wait for each file in turn while a core idles.
    bool help = true;
    bool inTime = true;
    while (running() && (inTime = Clock::now() < deadline())) {
        help = help && pageTimeLeft();
        if (help && !queue_.empty())
            help = runNext(lock, true);
        else
            changed_.wait_until(lock, deadline(),
                                [&] { return !running() || (help && !queue_.empty()); });
    }
    waitingFor_.clear();
    pageWaits_ = false; // the decode may have been dropped while it waited for room
    changed_.notify_all();
    return inTime || !running();
}

} // namespace thumbs
