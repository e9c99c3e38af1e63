/*
 * Turns a picture file or an already decoded BGR picture into a ThumbPicture, and loads such a
 * result into the imaging state. Both file decoders work out the memory needed, ask the admit
 * callback, and only then decode and copy the result into vectors of their own. Failure travels as
 * a status and refusal as a separate flag, so both must be checked before the pixels are used.
 * ADOPTTHUMB is the one step here that touches the shared ImagingState.
 */
#include "imaging/ThumbDecode.h"

#include "imaging/BmpFile.h"
#include "imaging/Load.h"
#include "imaging/Slots.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace imaging {

namespace {

// The picture libjpeg gives at the smallest scale 1/8, 1/4, 1/2 reaching the minimum.
platform::BitmapInfoHeader reducedJpeg(const platform::BitmapInfoHeader& h, int minWidth,
                                       int minHeight) {
    // Sizes round up: 1001 columns at 1/8 give 126. For a source 1000 wide and a minimum width of
    // 200, 1/8 gives 125 and fails, while 1/4 gives 250 and is taken if the height also suffices.
    // When even 1/2 is too small, the full header is returned.
    platform::BitmapInfoHeader r = h;
    for (int denom = 8; denom > 1; denom /= 2) {
        r.biWidth = (h.biWidth + denom - 1) / denom;
        r.biHeight = (h.biHeight + denom - 1) / denom;
        if (r.biWidth >= minWidth && r.biHeight >= minHeight)
            return r;
    }
    return h;
}

// A reduced JPEG decode holds the reduced picture only: the source need keep to the side limit
// alone, as in the library.
bool reducedWithinLimits(const platform::BitmapInfoHeader& source,
                         const platform::BitmapInfoHeader& reduced, const imglib::Limits& limits) {
    imglib::Limits sides = limits;
    sides.maxPixels = INT64_MAX;
    return withinLimits(source, sides) && withinLimits(reduced, limits);
}

using Decoder = imglib::Handle (imglib::Library::*)(const std::string&);

// Any format other than 2 and 3 goes to the GIF decoder.
Decoder fullDecoder(int format) {
    return format == 2   ? &imglib::Library::JPGtoDIB
           : format == 3 ? &imglib::Library::PNGtoDIB
                         : &imglib::Library::GIFtoDIB;
}

// The handle's packed bitmap copied out as description and pixel rows; the handle deleted.
void takeHandle(imglib::Library& lib, imglib::Handle h, ThumbPicture& out) {
    // The mapped pointers are used only until DeleteDIB, so everything needed is copied out first.
    // Each path through the function deletes the handle exactly once.
    void* info = nullptr;
    void* unused1 = nullptr;
    void* bits = nullptr;
    void* unused2 = nullptr;
    lib.MapDIB(h, info, unused1, bits, unused2);
    if (info == nullptr || bits == nullptr) {
        out.status = imglib::ErrUnsupported;
        lib.DeleteDIB(h);
        return;
    }
    platform::BitmapInfoHeader header;
    std::memcpy(&header, info, sizeof header);
    const auto* d = static_cast<const std::uint8_t*>(info);
    const auto* p = static_cast<const std::uint8_t*>(bits);
    try {
        // The description is the 40-byte header followed by 4 bytes per colour entry: 256 entries
        // make 1064 bytes.
        out.description.assign(d, d + 40 + 4 * fileColourEntries(header));
        out.pixels.assign(p, p + computedImageSize(header));
        out.status = 0;
    } catch (const std::bad_alloc&) {
        // The description may already be filled when the pixels fail to fit in memory, so only the
        // status tells whether the picture is complete.
        out.status = imglib::ErrTooLarge;
    }
    lib.DeleteDIB(h);
}

// The library's failure value nearest to a plug-in's result.
std::uint32_t statusOfPlugin(std::int32_t result) {
    // Result codes without a case of their own count as bad data, so a plug-in's private numbers
    // never reach the callers.
    switch (result) {
    case PLUGIN_OK:
        return 0;
    case PLUGIN_ERR_READ:
        return imglib::ErrOpen;
    case PLUGIN_ERR_NO_MEMORY:
        return imglib::ErrTooLarge;
    case PLUGIN_ERR_UNSUPPORTED:
        return imglib::ErrUnsupported;
    default:
        return imglib::ErrBadData;
    }
}

std::int32_t pelsPerMeter(std::uint16_t perInch) {
    // Adding 0.5 before the cut rounds to nearest: 72 per inch gives 2835 per metre. A density of
    // 0 stays 0.
    return std::int32_t(perInch / 0.0254 + 0.5);
}

} // namespace

// The result describes a 24-bit picture whatever depth the file has, since the plug-in's info
// supplies only size and density here.
platform::BitmapInfoHeader headerFromInfo(const PluginPictureInfo& info) {
    platform::BitmapInfoHeader h = bgrHeader(info.width, info.height);
    h.biXPelsPerMeter = pelsPerMeter(info.xDensity);
    h.biYPelsPerMeter = pelsPerMeter(info.yDensity);
    return h;
}

ThumbPicture pluginThumbnail(const PluginModule& plugin, const std::string& path, int minWidth,
                             int minHeight, const Admit& admit) {
    ThumbPicture out;
    PluginPictureInfo info{};
    // Admitted at what the plug-in says it holds (the whole picture's size when it does not).
    if (admit) {
        std::uint64_t bytes = 0;
        out.status =
            statusOfPlugin(plugin.getThumbnailCost(path, minWidth, minHeight, info, bytes));
        if (out.status != 0)
            return out;
        // Where size_t is narrower than 64 bits, the cap keeps a huge cost from wrapping round to
        // a small one that would be admitted.
        if (!admit(std::size_t(std::min<std::uint64_t>(bytes, SIZE_MAX)))) {
            // The status is still 0 here; the flag alone marks the result as having no picture.
            out.abandoned = true;
            return out;
        }
    }
    PluginBlock description;
    PluginBlock bits;
    out.status =
        statusOfPlugin(plugin.getThumbnail(path, minWidth, minHeight, info, description, bits));
    if (out.status != 0)
        return out;
    const std::span<const std::uint8_t> d = description.lock();
    const std::span<const std::uint8_t> p = bits.lock();
    try {
        out.description.assign(d.begin(), d.end());
        out.pixels.assign(p.begin(), p.end());
    } catch (const std::bad_alloc&) {
        out.status = imglib::ErrTooLarge;
        return out;
    }
    // Zeroed first, so a description shorter than the header leaves the remaining fields 0.
    platform::BitmapInfoHeader delivered{};
    std::memcpy(&delivered, d.data(), std::min(d.size(), sizeof delivered));
    // The file header keeps the whole picture's size: a 4000 x 3000 file delivered as 500 x 375 is
    // marked reduced and keeps 4000 x 3000. At equal size the delivered header replaces this one,
    // as it describes the actual pixels.
    out.fileHeader = headerFromInfo(info);
    out.reduced = delivered.biWidth != info.width || delivered.biHeight != info.height;
    if (!out.reduced)
        out.fileHeader = delivered;
    return out;
}

bool withinLimits(const platform::BitmapInfoHeader& h, const imglib::Limits& limits) {
    const std::int64_t w = h.biWidth;
    // Widened before the sign change, because the lowest 32-bit value has no positive counterpart
    // in 32 bits. The product below cannot overflow either, both factors having come from 32-bit
    // fields.
    const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    return w <= limits.maxSide && rows <= limits.maxSide && w * rows <= limits.maxPixels;
}

// Reads the header first, so that limits and memory are settled before any pixels are decoded. If
// the header cannot be read, the limit check is skipped, the picture counts as 0 bytes for
// admission, and the full decoder's own result decides.
ThumbPicture decodeForThumbnail(imglib::Library& lib, const std::string& path, int format,
                                int minWidth, int minHeight, const Admit& admit) {
    ThumbPicture out;
    platform::BitmapInfo info{};
    std::size_t decoderBytes = 0;
    const bool jpeg = format == 2;
    const bool known =
        lib.headerOf(path, info, &decoderBytes, jpeg ? minWidth : 0, jpeg ? minHeight : 0) == 0;
    const platform::BitmapInfoHeader& header = info.bmiHeader;
    // One positive minimum is enough; the other, left at 0, then sets no bound on its side.
    const bool reducible = jpeg && known && (minWidth > 0 || minHeight > 0);
    const platform::BitmapInfoHeader target =
        reducible ? reducedJpeg(header, minWidth, minHeight) : header;
    const bool fits = reducible ? reducedWithinLimits(header, target, lib.limits())
                                : withinLimits(header, lib.limits());
    if (known && !fits) {
        out.status = imglib::ErrTooLarge;
        return out;
    }
    const std::size_t pictureBytes = known ? std::size_t(computedImageSize(target)) : 0;
    if (admit && !admit(pictureBytes + decoderBytes)) {
        out.abandoned = true;
        return out;
    }
    const imglib::Handle h = reducible ? lib.JPGtoDIBScaled(path, minWidth, minHeight)
                                       : (lib.*fullDecoder(format))(path);
    if (imglib::isFailure(h)) {
        // Failure values share the handle's type, so the value itself becomes the status and there
        // is nothing to delete.
        out.status = h;
        return out;
    }
    takeHandle(lib, h, out);
    if (out.status != 0)
        return out;
    platform::BitmapInfoHeader decoded;
    std::memcpy(&decoded, out.description.data(), sizeof decoded);
    // Taken from what was decoded, not from the request: a JPEG too small to reduce comes back at
    // full size and is not marked. Heights are compared without sign, so a change of row order
    // alone does not count as a reduction.
    out.reduced = reducible && (decoded.biWidth != header.biWidth ||
                                std::abs(decoded.biHeight) != std::abs(header.biHeight));
    out.fileHeader = out.reduced ? header : decoded;
    return out;
}

// Expects a height of at least 1, since the row size is found by dividing by it.
ThumbPicture thumbFromBgr(const imglib::BgrPicture& picture,
                          const platform::BitmapInfoHeader& fileHeader) {
    ThumbPicture out;
    const platform::BitmapInfoHeader h = bgrHeader(picture.width, picture.height);
    const std::int64_t size = computedImageSize(h);
    out.description.resize(40);
    std::memcpy(out.description.data(), &h, 40);
    const std::size_t rowBytes = std::size_t(size / picture.height);
    const std::size_t used = std::size_t(picture.width) * 3;
    // Zero filling sets the padding that the row copies leave alone: at width 10, 30 bytes of each
    // 32-byte row are written.
    out.pixels.assign(std::size_t(size), 0);
    // The source rows run top-down and the target is bottom-up, so of 3 rows, row 0 lands in row
    // 2.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(out.pixels.data() + std::size_t(picture.height - 1 - y) * rowBytes,
                    picture.pixels.data() + std::size_t(y) * used, used);
    out.status = 0;
    out.reduced = true;
    out.fileHeader = fileHeader;
    return out;
}

void ADOPTTHUMB(ImagingState& st, const ThumbPicture& picture) {
    LoadGlobals& load = st.Load;
    load.LoadFailed = 0;
    // Cleared before any early return, so a failed or full-size picture does not keep the file
    // header of the one before.
    st.Loader.ThumbFileHeader.reset();
    if (picture.status != 0 || picture.abandoned) {
        load.LoadFailed = 1;
        return;
    }
    if (!DIBIMPORT(st, picture.description, picture.pixels))
        return;
    if (picture.reduced)
        st.Loader.ThumbFileHeader = picture.fileHeader;
    if (load.LoadPurpose != 3)
        DEFPALETTE(st);
}

} // namespace imaging
