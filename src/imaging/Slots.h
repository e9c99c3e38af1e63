#pragma once
// Sizing of the pixel buffer and the computed image size of a description.
#include "imaging/SlotTables.h"
#include "platform/Dib.h"

#include <cstdint>

namespace imaging {

// Row bytes x rows of a description, as if uncompressed; 0 for a width or height of 0.
std::int64_t computedImageSize(const platform::BitmapInfoHeader& h);

// The header of a bottom-up 24-bit picture of that size, biSizeImage filled in.
platform::BitmapInfoHeader bgrHeader(std::int32_t width, std::int32_t height);

// Makes the pixel buffer hold at least slot s's computed image size: a larger image gets a
// buffer of exactly its size (and the mark), the next smaller one the standard size again.
// The content is not kept when the buffer is replaced.
void BUFFIT(SlotTables& slots, int s);

// The buffer size BUFFIT leaves for an image of `bytes` bytes.
std::size_t bufferSizeFor(std::int64_t bytes);

// BUFFIT for slot s, then the first biSizeImage bytes of its pixel string into the buffer; bytes
// the string lacks are zero.
void pixelStringToBuffer(SlotTables& slots, int s);

} // namespace imaging
