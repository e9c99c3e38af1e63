#pragma once
// The bitmap slots: parallel tables indexed by slot number, the pixel buffer and the system
// colour table. Slot 0 is the current image, 1 the scaling target, 2 the thumbnail page buffer,
// 3 scratch copies, 4 the page capture, 5 the picture of the image window.
#include "imaging/PixelBuffer.h"
#include "platform/Dib.h"
#include "platform/Gdi.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace imaging {

// Palettes are kept as data in the drawing layer's own layout (1028-byte logical palettes).
using PaletteEntry = platform::PaletteEntry;
using LogPalette = platform::LogPalette;
using PaletteEntries = std::array<PaletteEntry, 256>;

inline constexpr int DescriptionSlots = 32; // descriptions and palettes as data: 0..31
inline constexpr int HandleSlots = 16;      // platform palettes, bitmaps, memory contexts: 0..15
inline constexpr int PixelStringSlots = 21; // pixel strings: 0..20

struct SlotTables {
    std::array<platform::BitmapInfo, DescriptionSlots> Description{};
    std::array<LogPalette, DescriptionSlots> LogicalPalette{};
    std::array<PaletteEntries, DescriptionSlots> PaletteEntryCopy{};

    // Handles of the platform's drawing layer; 0 = none.
    std::array<platform::Handle, HandleSlots> Palette{};
    std::array<platform::Handle, HandleSlots> OffscreenBitmap{};
    std::array<platform::Handle, HandleSlots> MemoryDC{};

    std::array<std::vector<std::uint8_t>, PixelStringSlots> PixelString;

    PixelBuffer PixelBuf;             // bottom-up rows padded to 4 bytes, of no particular slot
    std::uint8_t PixelBufferMark = 0; // 1 while the buffer is larger than the standard size
    // The block the next JPEG decodes into before it trades places with PixelBuf.
    PixelBuffer SpareBuf{0};

    // Read from the system palette on 8-bit screens; all zero on deeper ones.
    PaletteEntries SystemColourTable{};
};

// Inputs and outputs of a load, shared by the load dispatch and the bitmap reader.
struct LoadGlobals {
    std::string SourceFileName;       // full path
    std::uint8_t LoadPurpose = 0;     // 0 thumbnails, 1 image window, 2 and 4 others, 3 header only
    std::uint8_t ColourReduction = 0; // 1 while images are reduced to 8 bits per pixel
    std::uint8_t LoadFailed = 0;      // 1 after a failed load
    std::int16_t ColourCount = 0;     // colour entries of the loaded image
    std::int32_t CurrentEntry = 0;    // ImageList entry of LOADBYREC and THUMBSCALE
};

// What the callers of the scaling routines set before a call.
struct DrawGlobals {
    std::int32_t TargetWindow = 0;      // window drawn into
    std::int16_t TargetWidth = 0;       // W
    std::int16_t TargetHeight = 0;      // H
    std::int16_t DrawX = 0, DrawY = 0;  // X0, Y0: client position of the scaled image
    std::int16_t PageX = 0, PageY = 0;  // PX, PY: client position of the page buffer
    std::uint8_t SourceSlot = 0;        // k
    std::uint8_t DestSlot = 0;          // d
    std::uint8_t NewImage = 0;          // 1: VIEWSCALE rebuilds slot 0's source bitmap
    float ScaleX = 1.0f, ScaleY = 1.0f; // sx, sy; kept for VIEWREDRAW
};

} // namespace imaging
