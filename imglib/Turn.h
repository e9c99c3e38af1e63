#pragma once
// Turning a JPEG a quarter or mirroring it without decoding it: the coefficients are moved, so
// nothing of the picture is lost.
#include <cstdint>
#include <span>
#include <vector>

namespace imglib {

// As the user sees the picture: a quarter clockwise, a quarter anticlockwise, left for right.
enum class Turn { Right, Left, Flip };

enum class TurnRefusal {
    None,
    BadData,       // not a JPEG the transform can read
    TooLarge,      // beyond the library's limits
    PartialBlocks, // a side the turn moves is not a whole number of blocks
};

struct TurnedJpeg {
    std::vector<std::uint8_t> bytes; // the new file; empty when refused
    TurnRefusal refusal = TurnRefusal::None;
    int blockWidth = 0, blockHeight = 0; // the picture's block size, for a refusal's message
};

// The JPEG turned as shown: its EXIF orientation is applied with the turn and then reset to 1,
// so that every program shows the new file the same way. Its markers (EXIF, ICC profile,
// comments) are kept. A picture whose edge blocks are partial along a side the turn moves is
// refused: turning it would cut those pixels off.
TurnedJpeg turnJpeg(std::span<const std::uint8_t> jpeg, Turn turn);

// Sets the orientation of every EXIF block of a JPEG to 1 where it holds one (in place).
void resetExifOrientation(std::vector<std::uint8_t>& jpeg);

} // namespace imglib
