#pragma once
// A TIFF held in memory, opened through libtiff with its complaints silenced and its allocations
// bounded, and what the plug-in reads of its first directory besides the pixels.
#include "common/Picture.h"

#include <cstdint>
#include <memory>
#include <tiffio.h>

namespace plugin::tiff {

// Largest allocation libtiff, or the plug-in for a band of rows, may make for one hostile file.
inline constexpr tmsize_t MaxLibraryAlloc = tmsize_t(512) << 20;

struct Stream {
    Bytes in;
    toff_t pos = 0;
};

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, Closer>;

// Whether the first bytes are a TIFF's (classic or big).
bool signature(const std::uint8_t* head, std::size_t bytes);

// Opens the first directory of the bytes (the stream must outlive the handle) and checks its
// size and that of its tiles: PLUGIN_OK, or a PLUGIN_ERR_ value.
std::int32_t open(Bytes in, Stream& stream, Tiff& tif, std::uint32_t& width, std::uint32_t& height);

// Pixels per metre from a resolution tag; 0 where the file gives none.
std::int32_t pelsPerMeter(TIFF* t, ttag_t tag);

// The Orientation tag: 1 to 8 as EXIF counts them; 1 when absent or out of range.
int orientation(TIFF* t);

} // namespace plugin::tiff
