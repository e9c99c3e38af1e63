#pragma once
// The image library: decodes JPEG, PNG, GIF and bitmap files into packed device-independent
// bitmaps held behind 32-bit handles, and writes such bitmaps as JPEG, PNG and GIF files.
//
// A packed bitmap is the 40-byte information header, then the colour table, then the pixel rows:
// bottom row first, each row padded to 4 bytes, uncompressed (BI_RGB). Decoded bitmaps have 1, 4
// or 8 bits per pixel with a full colour table (2, 16 or 256 entries, biClrUsed 0), or 24 bits
// per pixel (blue, green, red) without one.
//
// Handles live in the table of one Library object. Every call may be made from several threads
// at once; decoding runs outside the table's lock. A handle is meant for one user at a time:
// the addresses that MapDIB gives stay valid until DIBto8Bit or DeleteDIB on that handle.
#include "platform/Dib.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace imglib {

using Handle = std::uint32_t;
using Status = std::uint32_t; // 0 done, otherwise one of the failure values

// Failure values, returned instead of a handle (and as a Status). 0 is never a valid handle.
inline constexpr std::uint32_t ErrOpen = 0x10001;        // the file cannot be opened or read
inline constexpr std::uint32_t ErrBadData = 0x10005;     // not of the format, corrupt or truncated
inline constexpr std::uint32_t ErrTooLarge = 0x30001;    // dimensions beyond the limits, no memory
inline constexpr std::uint32_t ErrUnsupported = 0x80001; // unknown handle or unsupported variant

// True for 0 and the four failure values: the test the callers make on a decoder's result.
constexpr bool isFailure(std::uint32_t result) {
    return result == 0 || result == ErrOpen || result == ErrBadData || result == ErrTooLarge ||
           result == ErrUnsupported;
}

// Guards against hostile headers: images beyond these are refused with ErrTooLarge before any
// pixel memory is taken.
struct Limits {
    std::int32_t maxSide = 30000;
    std::int64_t maxPixels = std::int64_t(1) << 27; // about 134 million
};

// Where a decoder puts the pixel rows when the caller owns the memory: given the description the
// decoder made (information header with biSizeImage, colour table), the block for the bottom-up
// rows, at least biSizeImage bytes; an empty span gives the decode up.
using PixelPlace = std::function<std::span<std::uint8_t>(const platform::BitmapInfo&)>;

// While one lives, the decodes of its thread ask `stop` as they go (between rows, and as a JPEG
// decode advances) and end with ErrTooLarge once it answers true: a decode whose picture is no
// longer wanted ends early. One at a time on a thread.
class StopWhen {
public:
    explicit StopWhen(std::function<bool()> stop);
    ~StopWhen();
    StopWhen(const StopWhen&) = delete;
    StopWhen& operator=(const StopWhen&) = delete;

    // Whether stop has answered true, asking it again until it has.
    bool asked();
    // Whether it answered true to a decode.
    bool stopped() const { return stopped_; }

private:
    std::function<bool()> stop_;
    bool stopped_ = false;
};

// Whether the calling thread's StopWhen asks its decode to end: for decoders outside the
// library (plug-ins) that stop the same way.
bool stopAsked();

class Library {
public:
    explicit Library(Limits limits = {});
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Decoders: a handle, or a failure value.
    // JPEG: greyscale gives 8 bits with a grey ramp; colour and CMYK give 24 bits; the JFIF
    // density becomes pels per metre. Every JPEG call (headerOf too) gives the picture upright:
    // an EXIF orientation that stores it mirrored or turned is undone, sizes and pixels alike.
    Handle JPGtoDIB(const std::string& fileName);
    // PNG: palette images keep their palette (1, 2->4, 4 or 8 bits); grey gives 1, 4 or 8 bits
    // with a grey ramp; colour gives 24 bits; 16-bit samples are reduced to 8; alpha (also
    // tRNS: a palette's alphas, a transparent grey or colour) is composited onto white; colour
    // profiles and chunks give sRGB; pHYs in metres becomes pels per metre.
    Handle PNGtoDIB(const std::string& fileName);
    // GIF: the first frame on its logical screen, 8 bits with its colour map padded to 256
    // entries; the transparent index stays an ordinary colour.
    Handle GIFtoDIB(const std::string& fileName);
    // Bitmap files: 1, 4, 8 bits (also RLE4/RLE8) stay palette images, 16, 24 and 32 bits (also
    // bit fields) give 24 bits; top-down files are turned bottom-up; OS/2 and V4/V5 headers read.
    Handle BMPtoDIB(const std::string& fileName);
    // Any of the four formats, chosen by the file's signature rather than its name.
    Handle ToDIB(const std::string& fileName);

    // JPEG decoded at the smallest DCT scale (1/8, 1/4, 1/2, 1) whose result is still at least
    // minWidth x minHeight; the whole image when no reduced scale is large enough.
    Handle JPGtoDIBScaled(const std::string& fileName, int minWidth, int minHeight);

    // JPGtoDIB without a handle: the rows go straight into the block `place` gives (no copy of
    // the picture), `description` receives what the handle would describe. Returns 0 or a
    // failure value (ErrTooLarge when `place` gives no room); a failed decode may have written
    // part of the block.
    Status JPGtoBlock(const std::string& fileName, const PixelPlace& place,
                      platform::BitmapInfo& description);

    // Description of a JPEG, PNG, GIF or bitmap file (by its signature) from its header alone:
    // the information header as the decoder would give it (biSizeImage computed) and the colour
    // table where the header holds one (grey ramp for grey images). Returns 0 or a failure value.
    // decoderBytes (if given) receives the memory a decode (JPGtoDIBScaled with minWidth and
    // minHeight) holds beside the picture it gives: the coefficients of a progressive JPEG, kept
    // whole at any scale but 1/8 (where two bytes a block do), and the bands of stored rows a
    // mirrored or turned JPEG passes through; 0 for other files.
    Status headerOf(const std::string& fileName, platform::BitmapInfo& out,
                    std::size_t* decoderBytes = nullptr, int minWidth = 0, int minHeight = 0);

    // Addresses inside the handle's packed bitmap: description (header and colour table) and
    // pixel rows. The second and fourth out-values are 0. Returns 0, or ErrUnsupported (all four
    // out-values 0) for an unknown handle.
    Status MapDIB(Handle h, void*& info, void*& unused1, void*& bits, void*& unused2);

    // Reduces the handle's image to 8 bits with a 256-entry colour table: 1- and 4-bit images
    // keep their colours, 24-bit images are quantised (with dithering).
    Status DIBto8Bit(Handle h, int reserved1 = 0, int reserved2 = 0);

    // Writers: the file is replaced atomically (a temporary file beside it, then a rename).
    // Failures of the file system throw platform::PlatformError for the error handler; an unknown
    // handle or an encoder failure returns a failure value and leaves any old file as it was.
    // quality 1 to 100 (clamped); a non-zero progressive writes a progressive JPEG.
    Status DIBtoJPG(const std::string& fileName, Handle h, int quality, int progressive = 0);
    // Palette images become palette PNGs, 24-bit images RGB; non-zero interlace writes Adam7.
    Status DIBtoPNG(const std::string& fileName, Handle h, int interlace = 0);
    // 1-, 4- and 8-bit images keep their colour tables; 24-bit images are quantised to 256
    // colours first (the handle itself is left as it is). Non-zero interlace interlaces rows.
    Status DIBtoGIF(const std::string& fileName, Handle h, int interlace = 0);

    // Releases the handle; unknown handles are ignored.
    void DeleteDIB(Handle h);

    // Number of live handles (a leak check for callers' tests).
    std::size_t liveHandles() const;

    // The guards this library decodes under.
    const Limits& limits() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace imglib
