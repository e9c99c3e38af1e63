#include "imaging/Load.h"

#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/Recovery.h"
#include "imaging/BmpFile.h"
#include "imaging/Slots.h"
#include "imaging/ThumbDecode.h"
#include "platform/DibPixels.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace imaging {

namespace {

using Decoder = imglib::Handle (imglib::Library::*)(const std::string&);

// Library decoders of the positions 1 to 9 (1 to 3 only with the colour reduction flag).
Decoder decoderForPosition(int position) {
    if (position <= 3)
        return &imglib::Library::BMPtoDIB;
    if (position <= 7)
        return &imglib::Library::JPGtoDIB;
    return position == 8 ? &imglib::Library::PNGtoDIB : &imglib::Library::GIFtoDIB;
}

Decoder decoderForFormat(int format) {
    return format == 2   ? &imglib::Library::JPGtoDIB
           : format == 3 ? &imglib::Library::PNGtoDIB
                         : &imglib::Library::GIFtoDIB;
}

// The blocks the library's own description spans: header and colour table, and the pixels.
struct MappedDib {
    std::span<const std::uint8_t> description;
    std::span<const std::uint8_t> pixels;
};

bool mapLibraryDib(imglib::Library& lib, imglib::Handle h, MappedDib& out) {
    void* info = nullptr;
    void* unused1 = nullptr;
    void* bits = nullptr;
    void* unused2 = nullptr;
    lib.MapDIB(h, info, unused1, bits, unused2);
    if (info == nullptr || bits == nullptr)
        return false;
    platform::BitmapInfoHeader header;
    std::memcpy(&header, info, sizeof header);
    const auto* d = static_cast<const std::uint8_t*>(info);
    out.description = {d, std::size_t(40 + 4 * fileColourEntries(header))};
    out.pixels = {static_cast<const std::uint8_t*>(bits), std::size_t(computedImageSize(header))};
    return true;
}

bool importMapped(ImagingState& st, imglib::Handle h) {
    MappedDib dib;
    if (!mapLibraryDib(st.Loader.ImageLibrary, h, dib)) {
        st.Load.LoadFailed = 1;
        return false;
    }
    return DIBIMPORT(st, dib.description, dib.pixels);
}

// A description the drawing layer can show from bottom-up rows, with at most 256 colours.
bool showable(const platform::BitmapInfoHeader& h, std::int64_t colours) {
    return h.biSize == 40 && h.biWidth >= 1 && h.biHeight >= 1 && colours <= 256 &&
           platform::dibLayout(h).has_value();
}

bool isCompressed(const platform::BitmapInfoHeader& h) {
    return h.biCompression == platform::BI_RLE8 || h.biCompression == platform::BI_RLE4;
}

// The description half of DIBIMPORT: header and colour table into slot 0.
bool importDescription(ImagingState& st, std::span<const std::uint8_t> description) {
    LoadGlobals& load = st.Load;
    platform::BitmapInfo& slot0 = st.Slots.Description[0];
    platform::BitmapInfoHeader& h = slot0.bmiHeader;
    if (description.size() < sizeof h) {
        load.LoadFailed = 1;
        return false;
    }
    std::memcpy(&h, description.data(), sizeof h);
    const std::int64_t colours = fileColourEntries(h);
    if (!showable(h, colours) || description.size() < std::size_t(40 + 4 * colours)) {
        load.LoadFailed = 1;
        return false;
    }
    load.ColourCount = std::int16_t(colours);
    std::memcpy(slot0.bmiColors, description.data() + 40, std::size_t(4 * colours));
    return true;
}

// BUFFIT for slot 0, except when the buffer already is the large block it would make and the
// copy fills all of it: the same bytes without the page faults of a fresh block.
void bufferForImport(SlotTables& slots, std::size_t copied) {
    const std::int64_t computed = computedImageSize(slots.Description[0].bmiHeader);
    const bool fillsKeptBlock =
        slots.PixelBufferMark == 1 && computed > std::int64_t(PixelBuffer::StandardSize) &&
        slots.PixelBuf.size() == std::size_t(computed) && copied == std::size_t(computed);
    if (!fillsKeptBlock)
        BUFFIT(slots, 0);
}

// memcpy of a large picture in bands over a few threads.
void copyInBands(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    constexpr std::size_t Chunk = std::size_t(1) << 20;
    const int chunks = int((bytes + Chunk - 1) / Chunk);
    // A chunk is as much work as converting Chunk / 4 pixels.
    platform::forRowBands(chunks, Chunk / 4, [&](int first, int end) {
        const std::size_t begin = std::size_t(first) * Chunk;
        std::memcpy(to + begin, from + begin, std::min(bytes, std::size_t(end) * Chunk) - begin);
    });
}

// The picture decoded ahead into the spare block, when it is of this file; false otherwise.
bool takeAhead(ImagingState& st, platform::BitmapInfo& description) {
    LoadAhead& ahead = *st.Loader.Ahead;
    if (ahead.path() != st.Load.SourceFileName)
        return false; // a decode ahead of another file goes on for its own load
    std::optional<AheadPicture> picture = ahead.take(st.Load.SourceFileName);
    if (!picture)
        return false;
    description = picture->description;
    st.Slots.SpareBuf.swap(picture->block);
    return true;
}

// The JPEG decoded straight into the spare block; false, with the load failure flag, when it
// cannot be.
bool decodeIntoSpare(ImagingState& st, platform::BitmapInfo& description) {
    SlotTables& slots = st.Slots;
    const imglib::PixelPlace place = [&slots](const platform::BitmapInfo& d) {
        const std::int64_t bytes = computedImageSize(d.bmiHeader);
        const std::size_t block = bufferSizeFor(bytes);
        try {
            if (slots.SpareBuf.size() != block)
                slots.SpareBuf.recreate(block);
        } catch (const platform::PlatformError&) {
            return std::span<std::uint8_t>(); // no memory: a failed load, as for a handle
        }
        return std::span<std::uint8_t>(slots.SpareBuf.data(), std::size_t(bytes));
    };
    if (st.Loader.ImageLibrary.JPGtoBlock(st.Load.SourceFileName, place, description) != 0) {
        st.Load.LoadFailed = 1;
        return false;
    }
    return true;
}

// JPEG pictures are decoded straight into the spare block (or were, ahead), which then trades
// places with the pixel buffer: no copy of the picture, no fresh memory while the pictures keep
// their size, and a failed decode leaves the buffer's picture as it was.
void loadJpegIntoSpare(ImagingState& st) {
    SlotTables& slots = st.Slots;
    platform::BitmapInfo description{};
    if (!takeAhead(st, description) && !decodeIntoSpare(st, description))
        return;
    if (!importDescription(
            st, {reinterpret_cast<const std::uint8_t*>(&description), sizeof description}))
        return;
    slots.PixelBuf.swap(slots.SpareBuf);
    slots.PixelBufferMark = slots.PixelBuf.size() > PixelBuffer::StandardSize ? 1 : 0;
    // The picture before is kept for the next one only when that is likely to fit it.
    if (slots.SpareBuf.size() != slots.PixelBuf.size())
        slots.SpareBuf.recreate(0);
}

// Whether a JPEG is loaded through the spare block rather than through a handle: handles remain
// for the header-only purpose and for the 8-bit reduction, which works on the handle.
bool decodesIntoSpare(const LoadGlobals& load, Decoder decoder) {
    return decoder == &imglib::Library::JPGtoDIB && load.LoadPurpose != 3 &&
           load.ColourReduction != 1;
}

void loadWithLibrary(App& app, Decoder decoder) {
    ImagingState& st = app.imaging;
    if (decodesIntoSpare(st.Load, decoder)) {
        loadJpegIntoSpare(st);
        return;
    }
    const imglib::Handle h = (st.Loader.ImageLibrary.*decoder)(st.Load.SourceFileName);
    if (DIBCHECK(st.Load, h))
        LIBIMPORT(st, h);
}

void loadWithPlugin(App& app, std::string_view pluginFile) {
    PluginCall call = runPlugin(app, pluginFile);
    SPIPOST(app.imaging, call);
}

bool wantsThumbnail(const ImagingState& st) {
    return st.Load.LoadPurpose == 0 &&
           (st.Loader.ThumbMinWidth > 0 || st.Loader.ThumbMinHeight > 0);
}

// A thumbnail from a plug-in that makes them; false, with nothing done, for one that does not.
bool loadPluginThumbnail(App& app, std::string_view pluginFile) {
    ImagingState& st = app.imaging;
    const PluginModule* plugin =
        st.Loader.Plugins.find(app.folders.Work.pluginFolders, std::string(pluginFile));
    if (plugin == nullptr || !plugin->makesThumbnails())
        return false;
    ADOPTTHUMB(st, pluginThumbnail(*plugin, st.Load.SourceFileName, st.Loader.ThumbMinWidth,
                                   st.Loader.ThumbMinHeight));
    return true;
}

// The colour reduction of plug-in formats: through a work bitmap file and the library. Skipped
// for the header-only purpose, which leaves no pixels to write.
void reduceThroughWorkFile(App& app) {
    ImagingState& st = app.imaging;
    const std::string& work = app.folders.Work.workIn;
    if (!ownFileStep(app, [&] { BMPWRITE(st, work, 0, platform::Durability::Deferred); })) {
        st.Load.LoadFailed = 1;
        return;
    }
    const imglib::Handle h = st.Loader.ImageLibrary.BMPtoDIB(work);
    if (DIBCHECK(st.Load, h))
        LIBIMPORT(st, h);
}

} // namespace

std::string_view pluginForPosition(int position) {
    const FormatRecord* f = formatRecord(formatAtPosition(position));
    return f ? f->loader : std::string_view();
}

void DECODEAHEAD(ImagingState& st, const std::string& path, std::size_t maxBytes) {
    SlotTables& slots = st.Slots;
    PixelBuffer block(0);
    if (slots.PixelBufferMark == 1) {
        block.swap(slots.PixelBuf);
        slots.PixelBuf.recreate(PixelBuffer::StandardSize);
        slots.PixelBufferMark = 0;
        slots.SpareBuf.recreate(0); // the decode ahead's block takes its place
    } else {
        block.swap(slots.SpareBuf);
    }
    st.Loader.Ahead->start(path, std::move(block), maxBytes);
}

bool DIBCHECK(LoadGlobals& load, std::uint32_t result) {
    if (imglib::isFailure(result)) {
        load.LoadFailed = 1;
        return false;
    }
    return true;
}

bool DIBIMPORT(ImagingState& st, std::span<const std::uint8_t> description,
               std::span<const std::uint8_t> pixels) {
    LoadGlobals& load = st.Load;
    platform::BitmapInfoHeader& h = st.Slots.Description[0].bmiHeader;
    if (!importDescription(st, description))
        return false;
    if (load.LoadPurpose == 3)
        return true;

    const std::int64_t computed = computedImageSize(h);
    if (h.biSizeImage == 0 || (!isCompressed(h) && h.biSizeImage > computed))
        h.biSizeImage = std::uint32_t(computed);
    if (h.biSizeImage > pixels.size() || h.biSizeImage > bufferSizeFor(computed)) {
        load.LoadFailed = 1;
        return false;
    }
    bufferForImport(st.Slots, h.biSizeImage);
    copyInBands(st.Slots.PixelBuf.data(), pixels.data(), h.biSizeImage);
    return true;
}

void LIBIMPORT(ImagingState& st, imglib::Handle h) {
    imglib::Library& lib = st.Loader.ImageLibrary;
    if (importMapped(st, h) && st.Load.ColourReduction == 1) {
        lib.DIBto8Bit(h, 0, 0);
        importMapped(st, h);
    }
    lib.DeleteDIB(h);
}

PluginCall runPlugin(App& app, std::string_view pluginFile) {
    ImagingState& st = app.imaging;
    PluginCall call;
    st.Loader.PluginInfo.assign(256, ' ');
    PluginModule* plugin =
        st.Loader.Plugins.find(app.folders.Work.pluginFolders, std::string(pluginFile));
    if (plugin == nullptr)
        return call;
    plugin->getPluginInfo(PLUGIN_INFO_INTERFACE, st.Loader.PluginInfo.data(), 256);
    call.infoResult = plugin->getPictureInfo(st.Load.SourceFileName, st.Loader.PictureInfo);
    if (call.infoResult != 0)
        return call;
    if (st.Load.LoadPurpose == 3 && (plugin->flags() & PLUGIN_FLAG_INFO_DESCRIBES) != 0) {
        call.described = headerFromInfo(st.Loader.PictureInfo);
        call.pictureResult = 0;
        return call;
    }
    call.pictureResult = plugin->getPicture(st.Load.SourceFileName, call.description, call.bits);
    return call;
}

void SPIPOST(ImagingState& st, PluginCall& call) {
    if (call.infoResult != 0 || call.pictureResult != 0) {
        st.Load.LoadFailed = 1;
    } else if (call.described) {
        DIBIMPORT(st, {reinterpret_cast<const std::uint8_t*>(&*call.described), 40}, {});
    } else {
        DIBIMPORT(st, call.description.lock(), call.bits.lock());
    }
    call.description.release();
    call.bits.release();
}

void DEFPALETTE(ImagingState& st) {
    platform::BitmapInfo& slot0 = st.Slots.Description[0];
    if (st.Load.ColourCount == 0) {
        for (std::size_t i = 0; i < 256; ++i) {
            const PaletteEntry& s = st.Slots.SystemColourTable[i];
            slot0.bmiColors[i] = {s.peBlue, s.peGreen, s.peRed, s.peFlags};
        }
    }
    auto& palette = st.Slots.LogicalPalette[0].palPalEntry;
    for (std::size_t i = 0; i < 256; ++i) {
        const platform::RgbQuad& c = slot0.bmiColors[i];
        palette[i] = {c.rgbRed, c.rgbGreen, c.rgbBlue, c.rgbReserved};
    }
}

void LOADBYNAME(App& app) {
    ImagingState& st = app.imaging;
    LoadGlobals& load = st.Load;
    load.LoadFailed = 0;
    const int position = extensionPosition(platform::formatExtension(load.SourceFileName));
    if (position == 0) {
        load.LoadFailed = 1;
        return;
    }
    if (position <= 3 && load.ColourReduction == 0) {
        BMPREAD(st);
    } else if (pluginForPosition(position).empty()) {
        loadWithLibrary(app, decoderForPosition(position));
    } else {
        loadWithPlugin(app, pluginForPosition(position));
        if (load.LoadFailed == 0 && load.ColourReduction == 1 && load.LoadPurpose != 3)
            reduceThroughWorkFile(app);
    }
    if (load.LoadFailed == 0 && load.LoadPurpose != 3)
        DEFPALETTE(st);
}

void LOADBYREC(App& app) {
    ImagingState& st = app.imaging;
    LoadGlobals& load = st.Load;
    load.LoadFailed = 0;
    const auto& list = app.folders.ImageList;
    const int format = load.CurrentEntry >= 0 && std::size_t(load.CurrentEntry) < list.size()
                           ? list[std::size_t(load.CurrentEntry)].format
                           : 0;
    st.Loader.ThumbFileHeader.reset();
    if (format == 1) {
        BMPREAD(st);
    } else if (format >= 2 && format <= 4 && load.LoadPurpose == 0 &&
               (st.Loader.ThumbMinWidth > 0 || st.Loader.ThumbMinHeight > 0)) {
        // Thumbnails: a reduced picture where the decoder can make one.
        ADOPTTHUMB(st, decodeForThumbnail(st.Loader.ImageLibrary, load.SourceFileName, format,
                                          st.Loader.ThumbMinWidth, st.Loader.ThumbMinHeight));
        return;
    } else if (format >= 2 && format <= 4) {
        imglib::Library& lib = st.Loader.ImageLibrary;
        const imglib::Handle h = (lib.*decoderForFormat(format))(load.SourceFileName);
        if (!DIBCHECK(load, h))
            return;
        importMapped(st, h);
        lib.DeleteDIB(h);
    } else if (format >= 5 && format <= LastImageFormat && wantsThumbnail(st) &&
               loadPluginThumbnail(app, formatRecord(format)->loader)) {
        return; // ADOPTTHUMB made the palette
    } else if (format >= 5 && format <= LastImageFormat) {
        loadWithPlugin(app, formatRecord(format)->loader);
    } else {
        load.LoadFailed = 1;
    }
    if (load.LoadFailed == 0 && load.LoadPurpose != 3)
        DEFPALETTE(st);
}

} // namespace imaging
