#pragma once
// The system's own bitmap file reader and writer.
#include "imaging/ImagingState.h"
#include "platform/Dib.h"
#include "platform/Files.h"

#include <cstdint>
#include <string>

namespace imaging {

// Colour-table entries for a bit count: 2, 16, 256 for 1, 4, 8 bits; 0 otherwise.
std::int16_t COLORCOUNT(int bitCount);

// Colour entries a description carries in a file: COLORCOUNT, or biClrUsed when that is not 0;
// bit-field files carry at least their three masks.
std::int64_t fileColourEntries(const platform::BitmapInfoHeader& h);

// Reads the bitmap file Load.SourceFileName into slot 0 and the pixel buffer (header only for
// load purpose 3). Sets Load.LoadFailed to 1 when the file is refused; leaves it otherwise.
// OS/2 and longer headers become the 40-byte description (a 40-byte bottom-up file's header is
// kept as read), top-down rows are stored bottom-up. Compressed pixel data stays compressed;
// bit-field masks go into the first colour entries.
void BMPREAD(ImagingState& st);

// Writes slot s's description with the pixel buffer's first biSizeImage bytes as a bitmap file,
// replacing any file of that name. File-system failures throw platform::PlatformError.
void BMPWRITE(ImagingState& st, const std::string& target, int s,
              platform::Durability durability = platform::Durability::Synced);

// Reads a work file that BMPWRITE made into slot s's description and pixel string. A file that
// cannot be read or does not hold what its header promises leaves the slot as it was and
// answers false.
bool BMPREADSTR(ImagingState& st, const std::string& file, int s);

} // namespace imaging
