#pragma once
// The information headers bitmap files carry (OS/2 1.x and 2.x, the 40-byte header and its
// longer successors) turned into the 40-byte description the slots hold.
#include "platform/Dib.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace imaging {

// Where the parts of a bitmap file lie once its header is read.
struct BmpFileHeader {
    // The 40-byte description: biSize 40 and a positive height for every known kind; a header of
    // an unknown size is copied as it stands, so the checks refuse it.
    platform::BitmapInfoHeader info;
    bool known = false;         // a header size this reader knows
    bool topDown = false;       // rows stored top row first
    std::size_t coloursAt = 0;  // file offset of the first colour entry
    int entryBytes = 4;         // bytes per colour entry: 3 in OS/2 1.x files
    bool masksInHeader = false; // bit-field masks at the end of the header, not after it
};

// Reads the information header at file offset 14; the file holds at least 18 bytes. A header
// that does not fit in the file counts as unknown. OS/2 2.x
// compressions that share numbers with later ones (Huffman, RLE24) become unknown compressions.
BmpFileHeader readBmpHeader(std::span<const std::uint8_t> file);

// File offset of the three bit-field masks inside a 52- to 124-byte header.
inline constexpr std::size_t HeaderMasksAt = 14 + 40;

} // namespace imaging
