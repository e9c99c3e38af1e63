#pragma once
// Conversions between bitmap descriptions with their pixel bytes and 32-bit surfaces.
// Scan lines are counted as stored: scan 0 is the first row in the bytes, which is the bottom
// row of a bottom-up description and the top row of a top-down one.
#include "platform/Dib.h"
#include "platform/Surface.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace platform {

struct DibLayout {
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::size_t rowBytes = 0; // of uncompressed rows
};

// The layout of a description that can be converted; nothing for widths or heights of 0 or
// beyond the size limit, unknown bit counts or compressions that do not fit the bit count.
std::optional<DibLayout> dibLayout(const BitmapInfoHeader& header);

// Largest number of pixels of one bitmap (width x height).
inline constexpr std::int64_t MaxBitmapPixels = std::int64_t(1) << 28;

// Calls band(first, end) over [0, rows) in consecutive bands that together cover every row once;
// pictures of many megapixels (rows x pixelsPerRow) are split over a few threads, so band must
// touch only its own rows.
void forRowBands(int rows, std::size_t pixelsPerRow, const std::function<void(int, int)>& band);

// Sets rows of dst from scans [firstScan, firstScan + count) held in bits (bits starts with scan
// firstScan). Scan s goes to row dst.height - 1 - s (bottom-up) or row s (top-down); columns
// beyond either width are left out. Run-length data is decoded as a whole (firstScan 0); pixels
// it skips get colour 0. Rows missing from a short buffer are left alone. Returns the number
// of scans set, or -1 for a description that cannot be converted.
int decodeDibScans(const BitmapInfo& info, std::span<const std::uint8_t> bits, int firstScan,
                   int count, Surface& dst);

// A new surface of the description's size holding the decoded picture; nothing when the
// description cannot be converted.
std::optional<Surface> decodeDib(const BitmapInfo& info, std::span<const std::uint8_t> bits);

// Writes scans [firstScan, firstScan + count) of src in the (uncompressed) layout of info into
// bits, as many whole rows as fit. Colour-table layouts (1, 4, 8 bits) map each pixel to the
// exact or else the nearest colour of info's table (biClrUsed entries, or all 2^bits); 16 bits
// are 5-5-5 unless BI_BITFIELDS gives masks. Returns the scans written, or -1.
int encodeDibScans(const Surface& src, const BitmapInfo& info, int firstScan, int count,
                   std::span<std::uint8_t> bits);

// Single pixels of an uncompressed description read straight from its bytes, exactly as
// decodeDib would give them, without converting the whole picture.
class DibSampler {
public:
    DibSampler(const BitmapInfo& info, std::span<const std::uint8_t> bits);
    ~DibSampler();
    // False for descriptions that cannot be converted and for run-length data.
    bool usable() const { return format_ != nullptr; }
    // Sets out[i] to the pixel at columns[i] (each below the width) of row y counted from the
    // top, as decodeDib shows it; false, leaving out alone, when the buffer misses that row.
    bool sampleRow(int y, std::span<const int> columns, Pixel* out) const;

private:
    struct Format;
    std::unique_ptr<Format> format_;
    std::span<const std::uint8_t> bits_;
};

} // namespace platform
