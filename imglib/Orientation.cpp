#include "imglib/Orientation.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <libexif/exif-data.h>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace imglib::detail {

namespace {

constexpr int TagOrientation = 0x0112;

struct ExifFree {
    ExifData* data;
    ~ExifFree() {
        if (data != nullptr)
            exif_data_unref(data);
    }
};

// Row y of the upright picture, counted from the top.
std::uint8_t* uprightRow(const OrientedTarget& t, int y) {
    return t.bits + std::size_t(t.height - 1 - y) * t.rowBytes;
}

template <int Bytes> void copyPixel(std::uint8_t* to, const std::uint8_t* from) {
    if constexpr (Bytes == 1)
        *to = *from;
    else
        std::memcpy(to, from, Bytes);
}

// Orientations 5 to 8: a stored row is an upright column, a stored column an upright row. The
// band of stored rows (`stride` bytes apart) is walked column by column, so each upright row gets
// `count` pixels in one run.
template <int Bytes>
void placeTurned(const OrientedTarget& t, const std::uint8_t* band, std::size_t stride, int first,
                 int count, int fromX, int toX) {
    // Stored row y goes to upright column y (5, 8) or width - 1 - y (6, 7); stored column x to
    // upright row x (5, 6) or height - 1 - x (7, 8).
    const bool columnsAscend = t.orientation == 5 || t.orientation == 8;
    const bool rowsAscend = t.orientation == 5 || t.orientation == 6;
    const int leftColumn = columnsAscend ? first : t.width - first - count;
    // Upright runs are written from their left end: the band is read downwards or upwards.
    const std::uint8_t* start = columnsAscend ? band : band + std::size_t(count - 1) * stride;
    const std::ptrdiff_t step = columnsAscend ? std::ptrdiff_t(stride) : -std::ptrdiff_t(stride);
    for (int x = fromX; x < toX; ++x) {
        std::uint8_t* dst =
            uprightRow(t, rowsAscend ? x : t.height - 1 - x) + std::size_t(leftColumn) * Bytes;
        const std::uint8_t* src = start + std::size_t(x) * Bytes;
        for (int i = 0; i < count; ++i, dst += Bytes, src += step)
            copyPixel<Bytes>(dst, src);
    }
}

// Orientations 2 and 3: stored rows are mirrored upright rows.
void placeMirrored(const OrientedTarget& t, const std::uint8_t* band, std::size_t stride, int first,
                   int fromRow, int toRow) {
    for (int i = fromRow; i < toRow; ++i) {
        const int y = upsideDown(t.orientation) ? t.height - 1 - first - i : first + i;
        mirrorRow(band + std::size_t(i) * stride, uprightRow(t, y), t.width, t.pixelBytes);
    }
}

// Part `part` of `parts` of a band: a share of its rows (mirrored) or of its columns (turned).
void placeStoredRows(const OrientedTarget& t, const std::uint8_t* band, std::size_t stride,
                     int first, int count, int part, int parts) {
    const int span = swapsSides(t.orientation) ? t.height : count;
    const int from = span * part / parts, to = span * (part + 1) / parts;
    if (!swapsSides(t.orientation))
        placeMirrored(t, band, stride, first, from, to);
    else if (t.pixelBytes == 1)
        placeTurned<1>(t, band, stride, first, count, from, to);
    else
        placeTurned<3>(t, band, stride, first, count, from, to);
}

} // namespace

int exifOrientation(const std::uint8_t* data, std::size_t bytes) {
    if (data == nullptr || bytes < 6 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 1;
    // Read as the file has it: libexif's repairs would add entries the file does not hold.
    ExifFree exif{exif_data_new()};
    if (exif.data == nullptr)
        return 1;
    exif_data_unset_option(exif.data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(exif.data, data, unsigned(bytes));
    ExifEntry* e = exif_content_get_entry(exif.data->ifd[EXIF_IFD_0], ExifTag(TagOrientation));
    if (e == nullptr || e->format != EXIF_FORMAT_SHORT || e->components < 1 || e->size < 2)
        return 1;
    const int v = exif_get_short(e->data, exif_data_get_byte_order(exif.data));
    return v >= 1 && v <= 8 ? v : 1;
}

void mirrorRow(const std::uint8_t* from, std::uint8_t* to, int width, int pixelBytes) {
    if (pixelBytes == 1) {
        std::reverse_copy(from, from + width, to);
        return;
    }
    const std::uint8_t* s = from + 3 * std::size_t(width);
    for (std::uint8_t* end = to + 3 * std::size_t(width); to < end; to += 3) {
        s -= 3;
        to[0] = s[0], to[1] = s[1], to[2] = s[2];
    }
}

// The decoder fills one band while the workers place the other in parts; a decoder that would
// wait for them takes parts itself, so a busy machine slows the workers, never the decode.
struct TurnPipeline::State {
    static constexpr int Workers = 2;
    static constexpr int Parts = 8;

    OrientedTarget target;
    std::size_t stride = 0; // of the rows of a band
    std::vector<std::uint8_t> memory[2];
    std::vector<std::uint8_t*> rows[2];
    std::mutex mutex;
    std::condition_variable changed;
    int filling = 0;          // the band the decoder fills next
    int placing = -1;         // the band handed over, until all its parts are placed
    int first = 0, count = 0; // its stored rows
    int nextPart = Parts;     // the next of its parts to take
    int doneParts = 0;
    bool stopping = false;
    std::vector<std::thread> threads; // last: started once everything above is there

    // Places parts of the band handed over while any is left to take; called and returns with
    // the lock held.
    void help(std::unique_lock<std::mutex>& lock) {
        while (placing >= 0 && nextPart < Parts) {
            const int part = nextPart++;
            const std::uint8_t* band = memory[placing].data();
            const int f = first, n = count;
            lock.unlock();
            placeStoredRows(target, band, stride, f, n, part, Parts);
            lock.lock();
            if (++doneParts == Parts) {
                placing = -1;
                changed.notify_all();
            }
        }
    }

    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || (placing >= 0 && nextPart < Parts); });
            if (stopping)
                return;
            help(lock);
        }
    }
};

TurnPipeline::TurnPipeline(const OrientedTarget& target) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.target = target;
    // A band holds stored rows: as long as the upright picture is wide, or high when turned.
    const int storedWidth = swapsSides(target.orientation) ? target.height : target.width;
    s.stride = std::size_t(storedWidth) * std::size_t(target.pixelBytes);
    for (int b = 0; b < 2; ++b) {
        s.memory[b].resize(s.stride * BandRows);
        for (int i = 0; i < BandRows; ++i)
            s.rows[b].push_back(s.memory[b].data() + std::size_t(i) * s.stride);
    }
    s.threads.reserve(State::Workers);
    try {
        for (int w = 0; w < State::Workers; ++w)
            s.threads.emplace_back([&s] { s.work(); });
    } catch (const std::system_error&) {
        // Fewer threads, perhaps none: the decoder takes the parts they leave.
    }
}

TurnPipeline::~TurnPipeline() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true; // parts not yet taken are dropped
    }
    state_->changed.notify_all();
    for (std::thread& t : state_->threads)
        t.join();
}

std::uint8_t* const* TurnPipeline::band() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&s] { return s.placing != s.filling; });
    return s.rows[s.filling].data();
}

void TurnPipeline::placeBand(int first, int count) {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.help(lock);
    s.changed.wait(lock, [&s] { return s.placing < 0; });
    s.placing = s.filling;
    s.first = first;
    s.count = count;
    s.nextPart = 0;
    s.doneParts = 0;
    s.filling ^= 1;
    s.changed.notify_all();
}

void TurnPipeline::finish() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.help(lock);
    s.changed.wait(lock, [&s] { return s.placing < 0; });
}

} // namespace imglib::detail
