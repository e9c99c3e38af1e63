#pragma once
// TGA files into bitmap descriptions: uncompressed and run-length encoded, colour-mapped 8-bit,
// grey 8-bit and grey with alpha (16-bit, laid on white), true colour of 15, 16, 24 and 32 bits
// (32 bits with an alpha channel laid on white), any origin.
#include "common/Picture.h"

#include <cstddef>
#include <cstdint>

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
    int attributes = -1; // the TGA 2.0 extension's attributes type, -1 without one

    bool runLength() const { return imageType >= 9; }
    bool topDown() const { return (descriptor & 0x20) != 0; }
    bool rightToLeft() const { return (descriptor & 0x10) != 0; }
    int pixelBytes() const { return (pixelBits + 7) / 8; }
    int mapEntryBytes() const { return (mapEntryBits + 7) / 8; }
    bool grey() const { return imageType == 3 || imageType == 11; }
    // Grey and alpha bytes; the alpha counts when the descriptor gives it 8 bits, unless the
    // extension area says it holds nothing of use (attributes type 0, 1 or 2).
    bool greyAlpha() const { return grey() && pixelBits == 16; }
    bool alphaCounts() const {
        return (descriptor & 0x0F) == 8 && (attributes < 0 || attributes > 2);
    }
    // Colours already multiplied by their alpha (attributes type 4).
    bool premultiplied() const { return attributes == 4; }
    // Bits per pixel of the description delivered: 8, 16, 24 or 32.
    int outputBits() const { return greyAlpha() ? 8 : pixelBits == 15 ? 16 : pixelBits; }
};

inline constexpr std::size_t HeaderBytes = 18;
// What the picture information needs at most: header, identification and the largest colour map.
inline constexpr std::size_t MaxInfoBytes = HeaderBytes + 255 + 65535 * 4;

// Reads and checks the 18-byte header; PLUGIN_OK or a PLUGIN_ERR_ value.
std::int32_t readHeader(plugin::Bytes in, Header& out);

// Where the pixel data starts: after the header, the image identification and the colour map.
std::size_t pixelOffset(const Header& h);

// The description (40-byte header, then 256 colours for 8-bit output) and the rows of out.
std::int32_t decode(plugin::Bytes in, plugin::Picture& out, plugin::Progress& progress);

} // namespace tga
