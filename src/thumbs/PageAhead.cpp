/*
 * Feeds the decode-ahead with the files of the current and the next thumbnail page and takes
 * finished pictures from it. planPageDecodes creates or replaces the shared Ahead object and gives
 * it the jobs; takePageDecode later asks for one of them. Both build the job with jobFor, so a
 * request describes the file as the plan did, as long as the thumbnail size is unchanged.
 */
#include "thumbs/PageAhead.h"

#include "core/App.h"
#include "folders/ImageFormats.h"
#include "imaging/Load.h"
#include "imaging/ThumbDecode.h"
#include "platform/Cores.h"
#include "platform/Memory.h"
#include "thumbs/DecodeAhead.h"

#include <algorithm>
#include <chrono>
#include <optional>

namespace thumbs {

namespace {

bool libraryFormat(int format) {
    return format >= 2 && format <= 4;
}

// The plug-in of a format when the workers may call it: thread-safe, making thumbnails.
const imaging::PluginModule* workerPlugin(App& app, int format) {
    // The range is tested first because the record of the format is dereferenced below.
    if (format < 5 || format > LastImageFormat)
        return nullptr;
    const imaging::PluginModule* plugin = app.imaging.Loader.Plugins.find(
        app.folders.Work.pluginFolders, std::string(formatRecord(format)->loader));
    return plugin != nullptr && plugin->threadSafe() && plugin->makesThumbnails() ? plugin
                                                                                  : nullptr;
}

// The job of an entry; nothing for a format the workers do not decode.
std::optional<DecodeJob> jobFor(App& app, const ImageEntry& e) {
    DecodeJob job{e.folder + e.fileName, e.format, app.thumbs.ThumbWidth, app.thumbs.ThumbHeight};
    if (libraryFormat(e.format))
        return job;
    job.plugin = workerPlugin(app, e.format);
    if (job.plugin == nullptr)
        return std::nullopt;
    return job;
}

unsigned workerCount(int setting) {
    // Zero or more is taken literally. A negative setting leaves one core free for the rest of the
    // program: 8 cores give 7 workers, and a single core still gives 1.
    if (setting >= 0)
        return unsigned(setting);
    const unsigned cores = platform::usableCores();
    return cores > 1 ? cores - 1 : 1u;
}

ThumbCache cacheFor(const ThumbState& t) {
    const bool fits =
        t.ThumbWidth <= ThumbCache::LargeSize && t.ThumbHeight <= ThumbCache::LargeSize;
    // Cached pictures are at most 256 pixels a side, so a thumbnail of 300 x 200 would need an
    // enlarged one; the empty cache is switched off.
    if (!fits)
        return ThumbCache();
    return ThumbCache(t.ThumbCacheFolder ? *t.ThumbCacheFolder : sharedThumbnailFolder());
}

} // namespace

void planPageDecodes(App& app) {
    ThumbState& t = app.thumbs;
    const FolderState& f = app.folders;
    std::vector<DecodeJob> jobs;
    // With 20 entries a page, page 3 plans entries 40 to 79, or 40 to 49 when the list holds 50.
    const int first = std::max(0, (int(t.PageNumber) - 1) * t.PerPage);
    const int end = std::min(f.ImageCount, first + 2 * t.PerPage);
    for (int i = first; i < end; ++i)
        if (std::optional<DecodeJob> job = jobFor(app, f.ImageList[std::size_t(i)]))
            jobs.push_back(std::move(*job));
    // Only the creation is avoided here: an existing Ahead still gets the new plan, even an empty
    // one.
    if (!t.Ahead && (jobs.empty() || t.DecodeWorkers == 0))
        return;
    ThumbCache cache = cacheFor(t);
    // The cache follows the thumbnail size (used only up to its own size) and the setting.
    if (!t.Ahead || t.Ahead->cache().folder() != cache.folder())
        t.Ahead = std::make_shared<DecodeAhead>(
            app.imaging.Loader.ImageLibrary, std::move(cache), workerCount(t.DecodeWorkers),
            DecodeAhead::budgetFor(platform::availableMemory()));
    t.Ahead->plan(jobs);
}

bool takePageDecode(App& app, int idx) {
    const ImageEntry& e = app.folders.ImageList[std::size_t(idx)];
    if (!app.thumbs.Ahead || app.thumbs.DecodeWorkers == 0)
        return false;
    const std::optional<DecodeJob> job = jobFor(app, e);
    if (!job)
        return false;
    const DecodeResult result = app.thumbs.Ahead->take(*job);
    imaging::ADOPTTHUMB(app.imaging, result.picture);
    return true;
}

std::function<bool()> pageDecodeLate(App& app) {
    if (app.thumbs.Ahead)
        return app.thumbs.Ahead->lateFromNow();
    // Without a decode-ahead only the time for one file counts. The deadline is copied into the
    // function, and the steady clock keeps it unaffected by changes of the system time.
    const auto deadline = std::chrono::steady_clock::now() + TimeLimits{}.file;
    return [deadline] { return std::chrono::steady_clock::now() >= deadline; };
}

} // namespace thumbs
