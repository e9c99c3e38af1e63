/*
 * Opens a TIFF held in memory by giving libtiff callbacks that read, seek and map a Stream, whose
 * address serves as the client handle. Opening goes from the cheapest check to the dearest:
 * signature, libtiff's parsing of the directory, then the limits on picture and tile size, all
 * before pixels are decoded. The tag readers work on the handle this yields and fall back to a
 * neutral value when a tag is absent or unusable.
 */
#include "tiff/TiffFile.h"

#include <algorithm>
#include <cstring>

namespace plugin::tiff {

namespace {

tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n) {
    auto* s = static_cast<Stream*>(h);
    // The position may lie beyond the end, as seekProc allows that; without this test the
    // subtraction below would wrap to a huge count.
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
    // Compared this way round because base + offset could itself wrap; a refused seek leaves the
    // position unchanged.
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

// Hands libtiff the caller's own bytes without a copy, so they must outlive the handle, and
// unmapProc has nothing to release.
int mapProc(thandle_t h, void** base, toff_t* size) {
    auto* s = static_cast<Stream*>(h);
    *base = const_cast<std::uint8_t*>(s->in.data);
    *size = s->in.size;
    return 1;
}

void unmapProc(thandle_t, void*, toff_t) {}

// libtiff's complaints about damaged files are answered by the result, not printed.
int quiet(TIFF*, void*, const char*, const char*, va_list) {
    // A nonzero result tells libtiff the message is handled, so its global handlers stay silent
    // too.
    return 1;
}

Tiff openStream(Stream& stream) {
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

// A tile may reach past the picture, but one many times the picture's size (and beyond what
// any small picture's tiles need) is a way to make a few bytes take gigabytes.
bool tileBounded(TIFF* t, std::uint32_t h) {
    if (!TIFFIsTiled(t))
        return true;
    constexpr std::uint64_t Slack = std::uint64_t(16) << 20;
    const std::uint64_t picture = std::uint64_t(TIFFScanlineSize64(t)) * h;
    const std::uint64_t tile = std::uint64_t(TIFFTileSize64(t));
    // The 16 MiB floor lets a tiny picture have ordinary tiles; above 8 MiB of picture the limit
    // is twice its size, so 100 MiB allows tiles of 200 MiB.
    return tile <= std::max(Slack, 2 * picture);
}

} // namespace

bool signature(const std::uint8_t* h, std::size_t n) {
    if (h == nullptr || n < 4)
        return false;
    const bool little = h[0] == 'I' && h[1] == 'I' && h[3] == 0 && (h[2] == 42 || h[2] == 43);
    const bool big = h[0] == 'M' && h[1] == 'M' && h[2] == 0 && (h[3] == 42 || h[3] == 43);
    return little || big;
}

std::int32_t open(Bytes in, Stream& stream, Tiff& tif, std::uint32_t& w, std::uint32_t& h) {
    if (!signature(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    stream.in = in;
    tif = openStream(stream);
    if (!tif)
        return PLUGIN_ERR_CORRUPT;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) ||
        !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) || w == 0 || h == 0)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(w, h) || !tileBounded(tif.get(), h))
        return PLUGIN_ERR_NO_MEMORY;
    return PLUGIN_OK;
}

std::int32_t pelsPerMeter(TIFF* t, ttag_t tag) {
    float value = 0;
    std::uint16_t unit = RESUNIT_INCH;
    // Written as a negated range so that NaN fails too; the upper bound keeps both conversions
    // below within 32 bits.
    if (!TIFFGetField(t, tag, &value) || !(value > 0 && value < 1e6f))
        return 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    // For example, 300 per inch is 300 / 0.0254 = 11811.02, giving 11811.
    if (unit == RESUNIT_INCH)
        return std::int32_t(value / 0.0254f + 0.5f);
    if (unit == RESUNIT_CENTIMETER)
        return std::int32_t(value * 100 + 0.5f);
    // Without an absolute unit the value is only a ratio of the axes, so no density can be given.
    return 0;
}

int orientation(TIFF* t) {
    std::uint16_t value = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &value);
    return value >= 1 && value <= 8 ? value : 1;
}

} // namespace plugin::tiff
