#include "tiff/SamplePath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>

namespace plugin::tiff {

namespace {

// What the samples of a directory are and how they become colours.
struct Layout {
    std::uint16_t bits = 8;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t samples = 1;
    bool separate = false;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    int colours = 1; // sample channels making the colour: 1, 3 or 4
    int alpha = -1;  // the alpha sample, or -1
    bool premultiplied = false;
    double low = 0, high = 1;          // the range of floating-point samples
    std::vector<std::uint8_t> palette; // blue, green, red for each index
    std::span<const std::uint8_t> icc; // the embedded profile, held by libtiff

    bool floating() const { return format == SAMPLEFORMAT_IEEEFP; }
};

bool depthKnown(std::uint16_t bits, std::uint16_t format) {
    if (format == SAMPLEFORMAT_IEEEFP)
        return bits == 16 || bits == 24 || bits == 32 || bits == 64;
    return (format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_INT ||
            format == SAMPLEFORMAT_VOID) &&
           bits >= 1 && bits <= 32;
}

int colourSamples(TIFF* t, std::uint16_t photometric, std::uint16_t samples, std::uint16_t extra) {
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
        return 1;
    case PHOTOMETRIC_RGB:
        return 3;
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
        return samples - extra == 3 ? 3 : 0;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(t, TIFFTAG_INKSET, &inks);
        return inks == INKSET_CMYK && samples - extra == 4 ? 4 : 0;
    }
    default:
        return 0;
    }
}

// Colour maps are 16 bits deep, but some writers give 8-bit values: taken as they are when
// every entry fits 8 bits.
bool readPalette(TIFF* t, Layout& l) {
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (l.bits > 16 || l.floating() || !TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
        return false;
    const std::size_t n = std::size_t(1) << l.bits;
    bool wide = false;
    for (std::size_t i = 0; i < n && !wide; ++i)
        wide = r[i] > 255 || g[i] > 255 || b[i] > 255;
    const int shift = wide ? 8 : 0;
    l.palette.resize(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        l.palette[3 * i] = std::uint8_t(b[i] >> shift);
        l.palette[3 * i + 1] = std::uint8_t(g[i] >> shift);
        l.palette[3 * i + 2] = std::uint8_t(r[i] >> shift);
    }
    return true;
}

std::optional<Layout> layoutOf(TIFF* t) {
    Layout l;
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
    std::uint16_t extra = 0;
    std::uint16_t* info = nullptr;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extra, &info);
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric) || compression == COMPRESSION_OJPEG ||
        !depthKnown(l.bits, l.format))
        return std::nullopt;
    l.separate = planar == PLANARCONFIG_SEPARATE;
    l.colours = colourSamples(t, l.photometric, l.samples, extra);
    if (l.colours == 0 || l.samples < l.colours || l.samples > 64)
        return std::nullopt;
    const bool lab = l.photometric == PHOTOMETRIC_CIELAB || l.photometric == PHOTOMETRIC_ICCLAB;
    if (lab && ((l.bits != 8 && l.bits != 16) || l.floating()))
        return std::nullopt;
    // The first extra sample is alpha when it says so; an unspecified one of RGB counts as
    // premultiplied alpha, as libtiff takes it. Colours that are not stored as display values
    // (inks, L*a*b*) are laid on white once converted, as if their alpha were not premultiplied.
    if (extra > 0 && info != nullptr && l.samples > l.colours) {
        const bool unspecified = info[0] == EXTRASAMPLE_UNSPECIFIED;
        const bool display = l.colours != 4 && !lab;
        if (info[0] == EXTRASAMPLE_ASSOCALPHA || info[0] == EXTRASAMPLE_UNASSALPHA ||
            (unspecified && l.colours == 3 && display)) {
            l.alpha = l.colours;
            l.premultiplied = info[0] != EXTRASAMPLE_UNASSALPHA && display;
        }
    }
    std::uint32_t iccBytes = 0;
    const void* icc = nullptr;
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &iccBytes, &icc) && icc != nullptr)
        l.icc = {static_cast<const std::uint8_t*>(icc), iccBytes};
    if (l.photometric == PHOTOMETRIC_PALETTE && !readPalette(t, l))
        return std::nullopt;
    // L*a*b* relative to another white than ICC's D50 stays with libtiff, which adapts it.
    float* white = nullptr;
    if (lab && TIFFGetField(t, TIFFTAG_WHITEPOINT, &white) && white != nullptr &&
        (std::abs(white[0] - 0.3457) > 0.002 || std::abs(white[1] - 0.3585) > 0.002))
        return std::nullopt;
    double low = 0, high = 0;
    if (l.floating() && TIFFGetField(t, TIFFTAG_SMINSAMPLEVALUE, &low) &&
        TIFFGetField(t, TIFFTAG_SMAXSAMPLEVALUE, &high) && high > low && std::isfinite(high - low))
        l.low = low, l.high = high;
    return l;
}

// Unsigned integer sample k of `bits` bits from a row packed as TIFF packs them: 8, 16 and 32
// bits in whole words of the host's byte order (libtiff has swapped them), 24 bits in three
// bytes of the host's order, all other depths as a bit stream from the high bit on.
std::uint32_t rawSample(const std::uint8_t* row, std::size_t k, int bits) {
    switch (bits) {
    case 8:
        return row[k];
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, row + 2 * k, 2);
        return v;
    }
    case 24: {
        const std::uint8_t* p = row + 3 * k;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    }
    case 32: {
        std::uint32_t v;
        std::memcpy(&v, row + 4 * k, 4);
        return v;
    }
    default:
        break;
    }
    const std::uint64_t start = std::uint64_t(k) * std::uint64_t(bits);
    const std::uint8_t* p = row + start / 8;
    const int skip = int(start % 8);
    const int bytes = (skip + bits + 7) / 8;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    v >>= bytes * 8 - skip - bits;
    return std::uint32_t(v & ((std::uint64_t(1) << bits) - 1));
}

// Half precision and the 24-bit format (1 sign, 7 exponent, 16 fraction bits) of some writers.
double smallFloat(std::uint32_t v, int exponentBits, int fractionBits) {
    const int bias = (1 << (exponentBits - 1)) - 1;
    const int exponent = int(v >> fractionBits) & ((1 << exponentBits) - 1);
    const double fraction = double(v & ((1u << fractionBits) - 1)) / double(1u << fractionBits);
    const bool negative = (v >> (fractionBits + exponentBits)) & 1;
    double magnitude = 0;
    if (exponent == (1 << exponentBits) - 1)
        magnitude = fraction == 0 ? INFINITY : NAN;
    else if (exponent == 0)
        magnitude = std::ldexp(fraction, 1 - bias);
    else
        magnitude = std::ldexp(1 + fraction, exponent - bias);
    return negative ? -magnitude : magnitude;
}

double floatSample(const std::uint8_t* row, std::size_t k, int bits) {
    switch (bits) {
    case 16:
        return smallFloat(rawSample(row, k, 16), 5, 10);
    case 24:
        return smallFloat(rawSample(row, k, 24), 7, 16);
    case 32: {
        float f;
        std::memcpy(&f, row + 4 * k, 4);
        return f;
    }
    default: {
        double d;
        std::memcpy(&d, row + 8 * k, 8);
        return d;
    }
    }
}

std::uint8_t fromFloat(double v, const Layout& l) {
    const double scaled = (v - l.low) / (l.high - l.low) * 255.0 + 0.5;
    if (!(scaled > 0)) // NaN too
        return 0;
    return scaled >= 255 ? 255 : std::uint8_t(scaled);
}

// Samples k = first, first + step, ... of a row as 8-bit values; palette indexes as they are.
void channel(const Layout& l, const std::uint8_t* row, std::size_t first, std::size_t step,
             std::uint32_t n, std::uint16_t* out) {
    if (l.floating()) {
        for (std::uint32_t x = 0; x < n; ++x)
            out[x] = fromFloat(floatSample(row, first + x * step, l.bits), l);
        return;
    }
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        for (std::uint32_t x = 0; x < n; ++x)
            out[x] = std::uint16_t(rawSample(row, first + x * step, l.bits));
        return;
    }
    if (l.bits == 8 && l.format != SAMPLEFORMAT_INT) {
        for (std::uint32_t x = 0; x < n; ++x)
            out[x] = row[first + x * step];
        return;
    }
    const std::uint64_t top = (std::uint64_t(1) << l.bits) - 1;
    const std::uint32_t flip = l.format == SAMPLEFORMAT_INT ? 1u << (l.bits - 1) : 0;
    for (std::uint32_t x = 0; x < n; ++x) {
        // Signed samples are moved up by half their range, so the lowest value is black.
        const std::uint64_t v = (rawSample(row, first + x * step, l.bits) ^ flip) & top;
        out[x] = std::uint16_t((v * 255 + top / 2) / top);
    }
}

// Samples of a CIE L*a*b* channel as lcms2 takes them: L* from 0, a* and b* (signed in CIELAB
// files, whatever the sample format says) moved up by half their range.
void labChannel(const Layout& l, const std::uint8_t* row, std::size_t first, std::size_t step,
                std::uint32_t n, bool signedSamples, std::uint16_t* out) {
    const std::uint64_t top = (std::uint64_t(1) << l.bits) - 1;
    const std::uint32_t flip = signedSamples ? 1u << (l.bits - 1) : 0;
    for (std::uint32_t x = 0; x < n; ++x) {
        const std::uint64_t v = (rawSample(row, first + x * step, l.bits) ^ flip) & top;
        out[x] = std::uint16_t((v * 255 + top / 2) / top);
    }
}

std::uint8_t onWhite(unsigned v, unsigned a, bool premultiplied) {
    if (premultiplied)
        return std::uint8_t(std::min(255u, v + 255 - a));
    return std::uint8_t((v * a + 255 * (255 - a) + 127) / 255);
}

// One stored row: the sample rows of its planes (one plane when contiguous) into blue, green,
// red, laid on white where there is alpha. CIE L*a*b* samples, inks with a CMYK profile and grey
// with a grey profile are converted to sRGB through lcms2; inks without one by the naive formula.
class RowConverter {
public:
    RowConverter(const Layout& l, std::uint32_t width)
        : l_(l), width_(width), values_(std::size_t(width) * std::size_t(l.colours + 1)) {
        using imglib::colour::Conversion;
        namespace colour = imglib::colour;
        if (l.photometric == PHOTOMETRIC_CIELAB || l.photometric == PHOTOMETRIC_ICCLAB)
            lab_ = Conversion::fromLab(colour::Layout::Bgr);
        if (l.photometric == PHOTOMETRIC_SEPARATED)
            inks_ = Conversion::fromIcc(l.icc, colour::Layout::Cmyk, colour::Layout::Bgr);
        if (inks_)
            inkRow_.resize(4 * std::size_t(width));
        for (int v = 0; v < 256; ++v)
            greyLevels_[std::size_t(v)] = std::uint8_t(v);
        if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
            Conversion::fromIcc(l.icc, colour::Layout::Grey).convert(greyLevels_.data(), 256);
    }

    void convert(const std::uint8_t* const* planes, std::uint8_t* bgr) {
        const int used = l_.colours + (l_.alpha >= 0 ? 1 : 0);
        for (int c = 0; c < used; ++c) {
            const std::uint8_t* row = l_.separate ? planes[c] : planes[0];
            const std::size_t first = l_.separate ? 0 : std::size_t(c);
            const std::size_t step = l_.separate ? 1 : l_.samples;
            std::uint16_t* values = values_.data() + std::size_t(c) * width_;
            if (lab_ && c < l_.colours)
                labChannel(l_, row, first, step, width_,
                           c > 0 && l_.photometric == PHOTOMETRIC_CIELAB, values);
            else
                channel(l_, row, first, step, width_, values);
        }
        for (std::uint32_t x = 0; x < width_; ++x)
            pixel(x, bgr + 3 * std::size_t(x));
        lab_.convert(bgr, width_);
        inks_.convert(inkRow_.data(), bgr, width_);
        if (l_.alpha >= 0)
            for (std::uint32_t x = 0; x < width_; ++x)
                for (int c = 0; c < 3; ++c)
                    bgr[3 * x + c] = onWhite(bgr[3 * x + c], value(l_.alpha, x), l_.premultiplied);
    }

private:
    unsigned value(int c, std::uint32_t x) const { return values_[std::size_t(c) * width_ + x]; }

    void pixel(std::uint32_t x, std::uint8_t* bgr) {
        unsigned b = 0, g = 0, r = 0;
        switch (l_.photometric) {
        case PHOTOMETRIC_PALETTE: {
            const std::uint8_t* e = l_.palette.data() + 3 * std::size_t(value(0, x));
            b = e[0], g = e[1], r = e[2];
            break;
        }
        case PHOTOMETRIC_RGB:
            r = value(0, x), g = value(1, x), b = value(2, x);
            break;
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
            bgr[0] = std::uint8_t(value(0, x));
            bgr[1] = std::uint8_t(value(1, x));
            bgr[2] = std::uint8_t(value(2, x));
            return;
        case PHOTOMETRIC_SEPARATED: {
            // Ink amounts: 255 is full ink.
            if (inks_) {
                for (int c = 0; c < 4; ++c)
                    inkRow_[4 * std::size_t(x) + std::size_t(c)] = std::uint8_t(value(c, x));
                return;
            }
            const unsigned k = 255 - value(3, x);
            r = ((255 - value(0, x)) * k + 127) / 255;
            g = ((255 - value(1, x)) * k + 127) / 255;
            b = ((255 - value(2, x)) * k + 127) / 255;
            break;
        }
        default:
            r = g = b = greyLevels_[l_.photometric == PHOTOMETRIC_MINISWHITE ? 255 - value(0, x)
                                                                             : value(0, x)];
            break;
        }
        bgr[0] = std::uint8_t(b), bgr[1] = std::uint8_t(g), bgr[2] = std::uint8_t(r);
    }

    const Layout& l_;
    std::uint32_t width_;
    std::vector<std::uint16_t> values_;
    imglib::colour::Conversion lab_;
    imglib::colour::Conversion inks_;          // of the file's CMYK profile
    std::vector<std::uint8_t> inkRow_;         // the inks of a row, for inks_
    std::array<std::uint8_t, 256> greyLevels_; // through the file's grey profile
};

// The sample rows of a band of stored rows, plane by plane.
struct Band {
    std::vector<std::vector<std::uint8_t>> planes;
    std::size_t rowBytes = 0; // of one plane's row
    std::uint32_t rows = 0;
};

std::int32_t takeBand(Band& band, int planes, std::uint64_t rowBytes, std::uint32_t rows) {
    if (rowBytes == 0 || rowBytes * rows * std::uint64_t(planes) > std::uint64_t(MaxLibraryAlloc))
        return PLUGIN_ERR_NO_MEMORY;
    band.rowBytes = std::size_t(rowBytes);
    band.rows = rows;
    band.planes.assign(std::size_t(planes),
                       std::vector<std::uint8_t>(std::size_t(rowBytes) * rows));
    return PLUGIN_OK;
}

// Contiguous samples in a strip too large to hold whole, row by row: libtiff decodes the strip
// as it goes.
std::int32_t readScanlines(TIFF* t, const Layout& l, std::uint32_t w, std::uint32_t h,
                           UprightRows& out, Progress& progress) {
    Band band;
    if (const std::int32_t r = takeBand(band, 1, std::uint64_t(TIFFScanlineSize64(t)), 1);
        r != PLUGIN_OK)
        return r;
    RowConverter convert(l, w);
    const std::uint8_t* planes[1] = {band.planes[0].data()};
    for (std::uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(t, band.planes[0].data(), y, 0) < 0)
            return PLUGIN_ERR_CORRUPT;
        convert.convert(planes, out.row(y));
        out.done(y);
        if ((y % 64 == 63 || y == h - 1) && !progress.rows(y + 1, h))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

// One band of strips: the strip from `top` of every plane.
bool readStripBand(TIFF* t, int planes, std::uint32_t top, Band& band) {
    for (int p = 0; p < planes; ++p) {
        const tstrip_t strip = TIFFComputeStrip(t, top, tsample_t(p));
        if (TIFFReadEncodedStrip(t, strip, band.planes[std::size_t(p)].data(),
                                 tmsize_t(band.planes[std::size_t(p)].size())) < 0)
            return false;
    }
    return true;
}

// One band of tiles: the row of tiles from `top` of every plane, side by side.
bool readTileBand(TIFF* t, int planes, std::uint32_t w, std::uint32_t top, Band& band,
                  std::vector<std::uint8_t>& tile) {
    std::uint32_t tw = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
    const std::size_t tileRow = std::size_t(TIFFTileRowSize64(t));
    for (int p = 0; p < planes; ++p)
        for (std::uint32_t x = 0, i = 0; x < w; x += tw, ++i) {
            if (TIFFReadTile(t, tile.data(), x, top, 0, tsample_t(p)) < 0)
                return false;
            for (std::uint32_t r = 0; r < band.rows; ++r)
                std::memcpy(band.planes[std::size_t(p)].data() + r * band.rowBytes + i * tileRow,
                            tile.data() + r * tileRow, tileRow);
        }
    return true;
}

// A band of whole strips or tiles at a time: a strip is decoded in one piece (some writers let
// compressed runs reach across rows).
std::int32_t readBands(TIFF* t, const Layout& l, std::uint32_t w, std::uint32_t h, UprightRows& out,
                       Progress& progress) {
    const bool tiled = TIFFIsTiled(t);
    const int planes = l.separate ? l.samples : 1;
    std::uint32_t rows = 0, tw = 0;
    std::uint64_t rowBytes = 0;
    std::vector<std::uint8_t> tile;
    if (tiled) {
        if (!TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw) ||
            !TIFFGetField(t, TIFFTAG_TILELENGTH, &rows) || tw == 0 || rows == 0)
            return PLUGIN_ERR_CORRUPT;
        rowBytes = std::uint64_t(TIFFTileRowSize64(t)) * ((std::uint64_t(w) + tw - 1) / tw);
        if (std::uint64_t(TIFFTileSize64(t)) > std::uint64_t(MaxLibraryAlloc))
            return PLUGIN_ERR_NO_MEMORY;
        tile.resize(std::size_t(TIFFTileSize64(t)));
    } else {
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
        rows = std::min(std::max(rows, 1u), h);
        rowBytes = std::uint64_t(TIFFScanlineSize64(t));
    }
    Band band;
    if (const std::int32_t r = takeBand(band, planes, rowBytes, rows); r != PLUGIN_OK)
        return r;
    RowConverter convert(l, w);
    std::vector<const std::uint8_t*> rowsOfPlanes(static_cast<std::size_t>(planes));
    for (std::uint32_t top = 0; top < h; top += rows) {
        const bool read = tiled ? readTileBand(t, planes, w, top, band, tile)
                                : readStripBand(t, planes, top, band);
        if (!read)
            return PLUGIN_ERR_CORRUPT;
        for (std::uint32_t r = 0; r < rows && top + r < h; ++r) {
            for (int p = 0; p < planes; ++p)
                rowsOfPlanes[std::size_t(p)] =
                    band.planes[std::size_t(p)].data() + r * band.rowBytes;
            convert.convert(rowsOfPlanes.data(), out.row(top + r));
            out.done(top + r);
        }
        if (!progress.rows(std::min(top + rows, h), h))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace

bool samplesReadable(TIFF* t) {
    return layoutOf(t).has_value();
}

std::int32_t readSamples(TIFF* t, std::uint32_t w, std::uint32_t h, UprightRows& out,
                         Progress& progress) {
    const std::optional<Layout> l = layoutOf(t);
    if (!l)
        return PLUGIN_ERR_UNSUPPORTED;
    const bool hugeStrip = std::uint64_t(TIFFStripSize64(t)) > std::uint64_t(MaxLibraryAlloc) / 4;
    if (!TIFFIsTiled(t) && !l->separate && hugeStrip)
        return readScanlines(t, *l, w, h, out, progress);
    return readBands(t, *l, w, h, out, progress);
}

} // namespace plugin::tiff
