#pragma once
// TGA files into bitmap descriptions: uncompressed and run-length encoded, colour-mapped and
// grey 8-bit, true colour of 15, 16, 24 and 32 bits, any origin.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tga {

struct Header {
    std::uint8_t idLength = 0;
    std::uint8_t colourMapType = 0;
    std::uint8_t imageType = 0;
    std::uint16_t mapFirst = 0;
    std::uint16_t mapLength = 0;
    std::uint8_t mapEntryBits = 0;
    std::uint16_t xOrigin = 0;
    std::uint16_t yOrigin = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t pixelBits = 0;
    std::uint8_t descriptor = 0;

    bool runLength() const { return imageType >= 9; }
    bool topDown() const { return (descriptor & 0x20) != 0; }
    bool rightToLeft() const { return (descriptor & 0x10) != 0; }
    int pixelBytes() const { return (pixelBits + 7) / 8; }
    int mapEntryBytes() const { return (mapEntryBits + 7) / 8; }
    // Bits per pixel of the description delivered: 8, 16, 24 or 32.
    int outputBits() const { return pixelBits == 15 ? 16 : pixelBits; }
};

enum class Status { Ok, NotTga, Unsupported, Corrupt, TooLarge, Aborted };

inline constexpr std::size_t HeaderBytes = 18;
// Pictures beyond this many pixels are refused before any memory is taken.
inline constexpr std::uint64_t MaxPixels = std::uint64_t(1) << 27;

// Reads and checks the 18-byte header (size: the bytes data holds, at least the header).
Status readHeader(const std::uint8_t* data, std::size_t size, Header& out);

// Where the pixel data starts: after the header, the image identification and the colour map.
std::size_t pixelOffset(const Header& h);

struct Picture {
    std::vector<std::uint8_t> description; // 40-byte header, then 256 colours for 8-bit output
    std::vector<std::uint8_t> bits;        // bottom row first, rows padded to 4 bytes
};

// Rows placed so far out of all rows; false stops the decode.
using Progress = std::function<bool(int done, int total)>;

Status decode(const std::uint8_t* data, std::size_t size, Picture& out,
              const Progress& progress = {});

} // namespace tga
