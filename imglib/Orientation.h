#pragma once
// Photos stored sideways or mirrored with an EXIF orientation (1 to 8, counted as TIFF's
// Orientation tag counts them): reading it, and placing decoded rows where the upright picture
// has them, so that every picture leaves the decoder the right way up.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace imglib::detail {

// The orientation an EXIF block gives (the bytes of a JPEG APP1 segment after its length,
// starting "Exif\0\0"); 1 when it gives none or a value outside 1 to 8.
int exifOrientation(const std::uint8_t* data, std::size_t bytes);

// Orientations 5 to 8 turn the picture by a quarter: its width and height trade places.
constexpr bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Orientations 1 to 4 keep stored rows as upright rows: from the bottom (3, 4), mirrored (2, 3).
constexpr bool upsideDown(int orientation) {
    return orientation == 3 || orientation == 4;
}
constexpr bool mirrored(int orientation) {
    return orientation == 2 || orientation == 3;
}

// Copies a row of 1 or 3 bytes per pixel with its pixels in the reverse order.
void mirrorRow(const std::uint8_t* from, std::uint8_t* to, int width, int pixelBytes);

// The bottom-up bitmap the upright picture goes into: rows of 1 (grey) or 3 (blue, green, red)
// bytes per pixel, rowBytes apart; width and height are the upright picture's.
struct OrientedTarget {
    std::uint8_t* bits = nullptr;
    std::size_t rowBytes = 0;
    int width = 0;
    int height = 0;
    int pixelBytes = 3;
    int orientation = 1;
};

// Places the stored rows of a mirrored or turned picture (orientations 2, 3 and 5 to 8) at their
// upright places: the decoder fills one band of stored rows while threads of the pipeline place
// the band before, so that turning costs little more than the decode.
class TurnPipeline {
public:
    static constexpr int BandRows = 64;

    // Takes the memory of two bands (throws when it is not to be had) and starts the threads;
    // without them the bands are placed on the decoder's.
    explicit TurnPipeline(const OrientedTarget& target);
    // Waits for the band being placed and ends the threads.
    ~TurnPipeline();
    TurnPipeline(const TurnPipeline&) = delete;
    TurnPipeline& operator=(const TurnPipeline&) = delete;

    // The rows to decode the next band into, once they are free.
    std::uint8_t* const* band();
    // Hands the band over: `count` stored rows from stored row `first` on.
    void placeBand(int first, int count);
    // Returns once every band handed over is placed.
    void finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace imglib::detail
