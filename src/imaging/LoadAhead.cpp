/*
 * Decodes one JPEG at a time on a worker thread and hands the result over once. The worker writes
 * picture_ and status_ without a lock, so start and take both join it before touching them; path_
 * changes only while no worker runs, which lets it be read during a decode.
 */
#include "imaging/LoadAhead.h"

#include "folders/ImageFormats.h"
#include "imaging/Slots.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <utility>

namespace imaging {

namespace {

constexpr int FirstJpegPosition = 4; // the extension table's JPEG names
constexpr int LastJpegPosition = 7;

} // namespace

bool LoadAhead::takes(const std::string& path) {
    const int position = extensionPosition(platform::formatExtension(platform::fileNamePart(path)));
    return position >= FirstJpegPosition && position <= LastJpegPosition;
}

void LoadAhead::start(const std::string& path, PixelBuffer block, std::size_t maxBytes) {
    // Must come first: the old worker may still be writing into picture_.block, and assigning to a
    // joinable std::thread ends the program.
    wait();
    picture_.block = std::move(block);
    path_.clear();
    status_ = imglib::ErrOpen;
    if (!takes(path))
        return;
    path_ = path;
    // Taken before the read: a file replaced while it is read counts as changed.
    stamp_ = platform::fileStamp(path);
    worker_ = std::thread([this, maxBytes] {
        PixelBuffer& block = picture_.block;
        const imglib::PixelPlace place = [&block, maxBytes](const platform::BitmapInfo& d) {
            const std::int64_t bytes = computedImageSize(d.bmiHeader);
            const std::size_t size = bufferSizeFor(bytes);
            // The limit applies to the whole block size, not just the pixel bytes; an empty span
            // declines the picture.
            if (size > maxBytes)
                return std::span<std::uint8_t>();
            try {
                if (block.size() != size)
                    block.recreate(size);
            } catch (const platform::PlatformError&) {
                return std::span<std::uint8_t>(); // no memory: the load decodes it itself
            }
            return std::span<std::uint8_t>(block.data(), std::size_t(bytes));
        };
        status_ = library_.JPGtoBlock(path_, place, picture_.description);
    });
}

std::optional<AheadPicture> LoadAhead::take(const std::string& path) {
    wait();
    if (path_.empty() || path != path_ || status_ != 0 || platform::fileStamp(path) != stamp_)
        return std::nullopt;
    // Marks the picture as handed over, so a second take of the same path gets nothing.
    path_.clear();
    AheadPicture taken;
    taken.description = picture_.description;
    taken.block.swap(picture_.block);
    return taken;
}

void LoadAhead::wait() {
    if (worker_.joinable())
        worker_.join();
}

} // namespace imaging
