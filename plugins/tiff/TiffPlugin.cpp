// TIFF files through libtiff: the first page, in strips or tiles, with any compression and
// photometric interpretation libtiff turns into colours. Delivered as 24-bit pictures; where the
// file has transparency the picture stands on white.
#include "common/Plugin.h"

#include <cstring>
#include <memory>
#include <tiffio.h>

namespace plugin {

namespace {

// Largest allocation libtiff may make for one hostile directory or strip.
constexpr tmsize_t MaxLibraryAlloc = tmsize_t(512) << 20;

struct Stream {
    Bytes in;
    toff_t pos = 0;
};

tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<Stream*>(h);
    if (n < 0 || s->pos >= s->in.size)
        return 0;
    const std::size_t count = std::min<std::size_t>(std::size_t(n), s->in.size - s->pos);
    std::memcpy(buffer, s->in.data + s->pos, count);
    s->pos += count;
    return tmsize_t(count);
}

tmsize_t writeProc(thandle_t, void*, tmsize_t) {
    return 0;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    auto* s = static_cast<Stream*>(h);
    toff_t base = 0;
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = s->in.size;
    if (offset > ~toff_t(0) - base)
        return toff_t(-1);
    s->pos = base + offset;
    return s->pos;
}

int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return static_cast<Stream*>(h)->in.size;
}

int mapProc(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<Stream*>(h);
    *base = const_cast<std::uint8_t*>(s->in.data);
    *size = s->in.size;
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's complaints about damaged files are answered by the result, not printed.
int quiet(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct Closer {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using Tiff = std::unique_ptr<TIFF, Closer>;

Tiff open(Stream& stream) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, MaxLibraryAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF* t = TIFFClientOpenExt("picture", "r", &stream, readProc, writeProc, seekProc, closeProc,
                                sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return Tiff(t);
}

bool supported(const std::uint8_t* h, std::size_t n) {
    if (n < 4)
        return false;
    const bool little = h[0] == 'I' && h[1] == 'I' && h[3] == 0 && (h[2] == 42 || h[2] == 43);
    const bool big = h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43);
    return little || big;
}

std::int32_t openChecked(Bytes in, Stream& stream, Tiff& tif, std::uint32_t& w, std::uint32_t& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    stream.in = in;
    tif = open(stream);
    if (!tif)
        return PLUGIN_ERR_CORRUPT;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(w, h))
        return PLUGIN_ERR_NO_MEMORY;
    return PLUGIN_OK;
}

// Pixels per metre from the resolution tags; 0 where the file gives none.
std::int32_t pelsPerMeter(TIFF* t, ttag_t tag) {
    float value = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(t, tag, &value) || !(value > 0 && value < 1e6f))
        return 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (unit == RESUNIT_INCH)
        return std::int32_t(value / 0.0254f + 0.5f);
    if (unit == RESUNIT_CENTIMETER)
        return std::int32_t(value * 100 + 0.5f);
    return 0;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Stream stream;
    Tiff tif;
    std::uint32_t w = 0, h = 0;
    if (const std::int32_t r = openChecked(in, stream, tif, w, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(w), std::int32_t(h), 24);
    out.xDensity = std::uint16_t(
        std::min(pelsPerMeter(tif.get(), TIFFTAG_XRESOLUTION) * 0.0254 + 0.5, 65535.0));
    out.yDensity = std::uint16_t(
        std::min(pelsPerMeter(tif.get(), TIFFTAG_YRESOLUTION) * 0.0254 + 0.5, 65535.0));
    return PLUGIN_OK;
}

struct ImageEnd {
    void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

// Rows decoded at a time: whole strips or tiles where the picture stands upright, so that none
// is decoded twice; the whole picture where libtiff has to turn it.
std::uint32_t bandRows(TIFF* t, std::uint32_t height) {
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    if (orientation != ORIENTATION_TOPLEFT)
        return height;
    std::uint32_t rows = 0;
    if (TIFFIsTiled(t))
        TIFFGetField(t, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0 || rows >= height)
        return height;
    // Thin strips are taken several at a time.
    const std::uint64_t band = std::uint64_t(rows) * ((63 + rows) / rows);
    return std::uint32_t(std::min<std::uint64_t>(band, height));
}

// Colours with premultiplied transparency, laid on white.
void putRow(const std::uint32_t* src, std::uint32_t width, std::uint8_t* dst) {
    for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
        const std::uint32_t p = src[x];
        const std::uint32_t under = 255 - TIFFGetA(p);
        dst[0] = std::uint8_t(std::min<std::uint32_t>(TIFFGetB(p) + under, 255));
        dst[1] = std::uint8_t(std::min<std::uint32_t>(TIFFGetG(p) + under, 255));
        dst[2] = std::uint8_t(std::min<std::uint32_t>(TIFFGetR(p) + under, 255));
    }
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Stream stream;
    Tiff tif;
    std::uint32_t w = 0, h = 0;
    if (const std::int32_t r = openChecked(in, stream, tif, w, h); r != PLUGIN_OK)
        return r;
    char message[1024];
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageOK(tif.get(), message) || !TIFFRGBAImageBegin(&img, tif.get(), 1, message))
        return PLUGIN_ERR_UNSUPPORTED;
    const std::unique_ptr<TIFFRGBAImage, ImageEnd> end(&img);
    const std::uint32_t band = bandRows(tif.get(), h);
    if (!pic.create(std::int32_t(w), std::int32_t(h), 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    pic.setDensity(pelsPerMeter(tif.get(), TIFFTAG_XRESOLUTION),
                   pelsPerMeter(tif.get(), TIFFTAG_YRESOLUTION));
    std::vector<std::uint32_t> raster(std::size_t(w) * band);
    img.req_orientation = ORIENTATION_TOPLEFT;
    for (std::uint32_t top = 0; top < h; top += band) {
        const std::uint32_t rows = std::min(band, h - top);
        img.row_offset = int(top);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), w, rows))
            return PLUGIN_ERR_CORRUPT;
        for (std::uint32_t r = 0; r < rows; ++r)
            putRow(raster.data() + std::size_t(r) * w, w, pic.row(std::int32_t(top + r)));
        if (!progress.rows(top + rows, h))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace

const Format ThisFormat = {"TIFF (strips and tiles, first page) through libtiff",
                           "*.tif;*.tiff;*.nsk",
                           "TIFF",
                           supported,
                           info,
                           decode};

} // namespace plugin
