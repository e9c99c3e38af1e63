// TIFF layouts written through libtiff's own writing API: every sample depth and format, planes,
// tiles, predictors, alpha, palette, CMYK, YCbCr and the eight orientations, each compared with
// the colours its samples stand for.
#include "plugins/common_harness.h"
#include "plugins/common_tools.h"
#include "support/UprightPlace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <tiffio.h>
#include <unistd.h>

namespace plugintest {
namespace {

// The plugin loads on the first call and stays loaded for the whole run, so the tests share one
// instance; each of them asserts loaded() before it decodes anything.
const Plugin& tiff() {
    static const Plugin plugin("ifTIFF6.spi");
    return plugin;
}

// Kept as doubles so that an expected colour is not rounded before worst() compares it with the
// decoded one.
struct Rgb {
    double r = 0, g = 0, b = 0; // 0 to 255
};

// One layout: its tags and the sample value of channel c at (x, y), as the file holds it (an
// integer of `bits` bits, or a floating-point number).
struct Layout {
    // The first five fields are filled by position in the factories below, so their order matters:
    // name, bits, format, photometric, samples.
    const char* name;
    std::uint16_t bits = 8;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t photometric = PHOTOMETRIC_RGB;
    // Channels in a pixel, alpha included; with separate planes this is also the number of planes.
    std::uint16_t samples = 3;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t predictor = 1;
    std::uint32_t tile = 0; // tile side; 0 for strips of two rows
    // Kinds of the channels beyond the colour ones; when empty, write() leaves the tag out.
    std::vector<std::uint16_t> extra = {};
    bool bigEndian = false;
    // The channel c runs from 0 to samples - 1 and equals the plane number when planes are
    // separate.
    std::function<double(int x, int y, int c)> sample = {};
    std::function<Rgb(int x, int y)> colour = {}; // what the samples mean
    // Three runs of equal length, one entry for each possible sample value; empty unless the
    // layout is a palette.
    std::vector<std::uint16_t> colourMap = {};    // reds, greens, blues
    // Largest difference accepted in one channel of one pixel, on the scale of 0 to 255.
    int tolerance = 1;
};

// With tiles of 16, the second tile across has only 5 real columns; with strips of two rows, the
// sixth has one row; three 10-bit samples for 21 pixels take 630 bits, which end inside a byte.
constexpr int W = 21, H = 11; // not a multiple of tiles, strips or bytes of packed samples

// A ramp over the whole range of `bits` bits, its own for each channel.
double ramp(int x, int y, int c, int bits) {
    const double top = std::ldexp(1.0, bits) - 1;
    // The remainder runs from 0 to 63, so dividing by 63 reaches both 0 and the top value. For 4
    // bits, x = 1 gives 15 * 7 / 63 = 1.67, hence 1; for 1 bit, only a remainder of 63 gives 1.
    return std::floor(top * double((x * 7 + y * 13 + c * 29) % 64) / 63.0);
}

// Brings an integer sample to the scale of 0 to 255 without rounding: for 4 bits, 5 becomes 85 and
// 15 becomes 255.
double level(double v, int bits) {
    return v * 255.0 / (std::ldexp(1.0, bits) - 1);
}

// Packs one row of samples as TIFF stores them for the writer: whole words in the host's order
// for 16, 32 and 64 bits, three host-order bytes for 24, a bit stream for the other depths.
void putSample(std::vector<std::uint8_t>& row, std::size_t k, const Layout& l, double v) {
    // The index k counts samples from the start of the row, not bytes, so each branch scales it by
    // its own sample size.
    if (l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32) {
        const float f = float(v);
        std::memcpy(row.data() + 4 * k, &f, 4);
        return;
    }
    if (l.format == SAMPLEFORMAT_IEEEFP && l.bits == 64) {
        std::memcpy(row.data() + 8 * k, &v, 8);
        return;
    }
    // The step through a signed integer keeps negative samples defined, as a negative double may
    // not be converted straight to unsigned. The value -30000 ends as 0x8AD0 in its low 16 bits.
    std::uint64_t u = std::uint64_t(std::int64_t(v));
    // Zero has no leading one bit to normalise, so it skips this and keeps the all-zero pattern
    // that u already holds.
    if (l.format == SAMPLEFORMAT_IEEEFP && l.bits == 16 && v > 0) { // exact in half precision
        int e = 0;
        const double f = std::frexp(v, &e); // v = f 2^e, f in [0.5, 1)
        // Half precision keeps the exponent plus 15 above ten fraction bits. For 0.5, frexp gives
        // f = 0.5 and e = 0, hence 14 << 10 = 0x3800; 35/32 gives exponent field 15 and fraction
        // 96, hence 0x3C60.
        u = std::uint64_t(e - 1 + 15) << 10 | std::uint64_t(std::lround((2 * f - 1) * 1024));
    }
    switch (l.bits) {
    case 8:
        row[k] = std::uint8_t(u);
        return;
    case 16: {
        const auto s = std::uint16_t(u);
        std::memcpy(row.data() + 2 * k, &s, 2);
        return;
    }
    case 24:
        // Low byte first, so 0x123456 is stored as 56 34 12.
        row[3 * k] = std::uint8_t(u), row[3 * k + 1] = std::uint8_t(u >> 8),
                row[3 * k + 2] = std::uint8_t(u >> 16);
        return;
    case 32: {
        const auto s = std::uint32_t(u);
        std::memcpy(row.data() + 4 * k, &s, 4);
        return;
    }
    default:
        // Highest bit first, with no gap between samples. The second 10-bit sample starts at bit
        // 10, which is mask 0x20 of byte 1. Bits are only ever set here, so the row must come in
        // zeroed.
        for (int b = 0; b < l.bits; ++b)
            if ((u >> (l.bits - 1 - b)) & 1) {
                const std::size_t bit = k * l.bits + std::size_t(b);
                row[bit / 8] |= std::uint8_t(0x80 >> (bit % 8));
            }
    }
}

// The samples of rows [y0, y0 + rows) and columns [x0, x0 + cols) of plane p (or all channels
// when contiguous), rows padded to `rowBytes`.
std::vector<std::uint8_t> block(const Layout& l, int x0, int y0, int cols, int rows, int plane,
                                std::size_t rowBytes) {
    // With separate planes a block holds a single channel, the one numbered by `plane`; otherwise
    // the channels of a pixel lie side by side and `plane` is not used.
    const bool contig = l.planar == PLANARCONFIG_CONTIG;
    const int perPixel = contig ? l.samples : 1;
    std::vector<std::uint8_t> out(rowBytes * std::size_t(rows), 0);
    for (int y = 0; y < rows; ++y) {
        // Each row starts from zeros, which putSample needs for its bit stream and which also
        // fills the padding at the end of the row.
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < cols; ++x)
            for (int c = 0; c < perPixel; ++c) {
                // Tiles reach past the picture, so the last column and row are repeated there: the
                // tile at x0 = 16 asks for columns up to 31, and 21 to 31 take the samples of
                // column 20.
                const int sx = std::min(x0 + x, W - 1), sy = std::min(y0 + y, H - 1);
                putSample(row, std::size_t(x * perPixel + c), l,
                          l.sample(sx, sy, contig ? c : plane));
            }
        std::copy(row.begin(), row.end(), out.begin() + std::ptrdiff_t(std::size_t(y) * rowBytes));
    }
    return out;
}

// Owns a file for the length of a scope: the destructor deletes it, so its content must be read
// before the object goes.
struct TempFile {
    std::string path;
    TempFile() {
        // A writable array, because mkstemp puts the unique name in place of the X's.
        char name[] = "/tmp/tifflayoutXXXXXX";
        const int fd = mkstemp(name);
        // Only the name is wanted; libtiff opens the file again by its path.
        close(fd);
        path = name;
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// Writes the layout to a temporary file and returns its bytes. The orientation is only a tag here:
// the samples are stored in the same order whatever its value, which the orientation test relies
// on. Checks are EXPECT because an ASSERT cannot be used in a function that returns a value.
Bytes write(const Layout& l, int orientation = 1) {
    TempFile file;
    // The second letter fixes the byte order of the file, big-endian or little-endian, whatever
    // the host's own order is.
    TIFF* t = TIFFOpen(file.path.c_str(), l.bigEndian ? "wb" : "wl");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, l.format);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    // This must come before the predictor, a tag that libtiff knows only once a codec that
    // supports it has been chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    if (l.predictor != 1)
        TIFFSetField(t, TIFFTAG_PREDICTOR, l.predictor);
    // libtiff checks this count against the samples per pixel, so that tag has to be set already.
    if (!l.extra.empty())
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, std::uint16_t(l.extra.size()), l.extra.data());
    if (!l.colourMap.empty()) {
        // libtiff takes 2^bits entries from each of the three pointers, so the bits per sample
        // must be set first and the map must hold three full runs.
        const std::size_t n = l.colourMap.size() / 3;
        TIFFSetField(t, TIFFTAG_COLORMAP, l.colourMap.data(), l.colourMap.data() + n,
                     l.colourMap.data() + 2 * n);
    }
    // A contiguous file is written in one pass; a separate one needs a pass for each channel.
    const int planes = l.planar == PLANARCONFIG_CONTIG ? 1 : l.samples;
    if (l.tile != 0) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
        // The row size follows from the tile width, depth, samples and plane arrangement, so it is
        // asked for after all of those tags.
        const auto rowBytes = std::size_t(TIFFTileRowSize(t));
        // Tiles are written whole even where they overhang the picture: sides of 16 make two tiles
        // across and one down in each plane.
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t y = 0; y < H; y += l.tile)
                for (std::uint32_t x = 0; x < W; x += l.tile) {
                    // Each tile gets a fresh buffer, as libtiff may swap bytes in the one it is
                    // handed.
                    std::vector<std::uint8_t> b =
                        block(l, int(x), int(y), int(l.tile), int(l.tile), p, rowBytes);
                    EXPECT_GE(TIFFWriteTile(t, b.data(), x, y, 0, tsample_t(p)), 0);
                }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        const auto rowBytes = std::size_t(TIFFScanlineSize(t));
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < H; y += 2) {
                // Eleven rows make five full strips and a last one of a single row, whose buffer
                // is shortened to match.
                const int rows = std::min(2, H - y);
                std::vector<std::uint8_t> b = block(l, 0, y, W, rows, p, rowBytes);
                // Strip numbers run on from plane to plane: with six strips to a plane, row 4 of
                // plane 1 is strip 4 / 2 + 6 = 8.
                EXPECT_GE(TIFFWriteEncodedStrip(t,
                                                TIFFComputeStrip(t, std::uint32_t(y), tsample_t(p)),
                                                b.data(), tmsize_t(b.size())),
                          0);
            }
    }
    // Closing flushes the data and writes the directory, so the file cannot be read back before
    // this.
    TIFFClose(t);
    std::ifstream in(file.path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Rgb grey(double v) {
    return {v, v, v};
}

// The depth is captured by value, because the returned function outlives this call inside a
// Layout.
std::function<double(int, int, int)> ramps(int bits) {
    return [bits](int x, int y, int c) { return ramp(x, y, c, bits); };
}

// Samples and expected colours come from the same ramp, so changing one without the other breaks
// the comparison. Callers may alter storage tags such as planes, tiles or compression freely,
// since these do not change the colours.
Layout rgb(const char* name, std::uint16_t bits) {
    Layout l{name, bits};
    l.sample = ramps(bits);
    l.colour = [bits](int x, int y) {
        return Rgb{level(ramp(x, y, 0, bits), bits), level(ramp(x, y, 1, bits), bits),
                   level(ramp(x, y, 2, bits), bits)};
    };
    return l;
}

// Only channel 0 gives the colour. Callers that change the meaning of the samples, such as
// min-is-white, must replace `colour` as well.
Layout greyLayout(const char* name, std::uint16_t bits) {
    Layout l{name, bits, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK, 1};
    l.sample = ramps(bits);
    l.colour = [bits](int x, int y) { return grey(level(ramp(x, y, 0, bits), bits)); };
    return l;
}

// Floating-point samples from 0 to 1, some beyond: shown clamped.
Layout floats(const char* name, std::uint16_t bits, std::uint16_t photometric, int channels) {
    Layout l{name, bits, SAMPLEFORMAT_IEEEFP, photometric, std::uint16_t(channels)};
    // Multiples of 1/32 from 0 to 35/32, which half, single and double precision all hold exactly;
    // the four remainders above 32 exceed 1.
    l.sample = [](int x, int y, int c) { return double((x * 3 + y * 5 + c * 7) % 36) / 32.0; };
    // The lambda keeps a copy of the layout as it is at this point, so `sample` has to be set
    // first; a copy taken earlier would hold an empty function.
    l.colour = [l](int x, int y) {
        const auto v = [&](int c) { return std::min(1.0, l.sample(x, y, c)) * 255.0; };
        return l.samples == 1 ? grey(v(0)) : Rgb{v(0), v(1), v(2)};
    };
    return l;
}

std::vector<Layout> layouts() {
    std::vector<Layout> out;
    // Depths that do not divide a byte evenly, such as 6, 10 and 14, go through the bit stream of
    // putSample.
    for (const std::uint16_t bits : {1, 2, 4, 6, 10, 12, 14, 16, 24, 32})
        out.push_back(greyLayout("grey", bits));
    for (const std::uint16_t bits : {2, 4, 10, 12, 16, 32})
        out.push_back(rgb("RGB", bits));
    {
        Layout l = greyLayout("grey, min-is-white, 4 bits, big-endian", 4);
        l.photometric = PHOTOMETRIC_MINISWHITE;
        l.bigEndian = true;
        // The stored ramp stays the same and only its meaning turns round: 0 is white and 15 is
        // black.
        l.colour = [](int x, int y) { return grey(255 - level(ramp(x, y, 0, 4), 4)); };
        out.push_back(l);
    }
    {
        Layout l = greyLayout("grey, signed 16 bits", 16);
        l.format = SAMPLEFORMAT_INT;
        // Steps of 1000 that start at -30000 and wrap within 60000, so both signs occur.
        l.sample = [](int x, int y, int) { return double((x * 3000 + y * 1000) % 60000 - 30000); };
        // The signed range is shifted up by 32768 before scaling, which makes the lowest value
        // black: -30000 becomes 2768 of 65535, about 10.8 of 255.
        l.colour = [l](int x, int y) { return grey((l.sample(x, y, 0) + 32768) * 255.0 / 65535); };
        out.push_back(l);
    }
    {
        Layout l = rgb("RGB, 12 bits, big-endian, LZW", 12);
        l.bigEndian = true;
        l.compression = COMPRESSION_LZW;
        out.push_back(l);
    }
    {
        Layout l = rgb("RGB, 16 bits, separate planes, LZW with predictor, big-endian", 16);
        l.planar = PLANARCONFIG_SEPARATE;
        l.compression = COMPRESSION_LZW;
        // Predictor 2 stores each sample as its difference from the one before it in the same
        // channel; at this depth it works on 16-bit words, so it has to fit together with the byte
        // swapping.
        l.predictor = 2;
        l.bigEndian = true;
        out.push_back(l);
    }
    {
        Layout l = rgb("RGB, 8 bits, tiles with predictor", 8);
        l.tile = 16;
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        l.predictor = 2;
        out.push_back(l);
    }
    {
        Layout l = rgb("RGB, 10 bits, separate planes in tiles", 10);
        l.tile = 16;
        l.planar = PLANARCONFIG_SEPARATE;
        out.push_back(l);
    }
    {
        Layout l = rgb("RGB, 24 bits, big-endian", 24);
        l.bigEndian = true;
        out.push_back(l);
    }
    out.push_back(floats("RGB, 32-bit float", 32, PHOTOMETRIC_RGB, 3));
    out.push_back(floats("grey, 64-bit float, big-endian", 64, PHOTOMETRIC_MINISBLACK, 1));
    // Applies to the 64-bit layout pushed just before, so this line must stay directly after it.
    out.back().bigEndian = true;
    out.push_back(floats("grey, 16-bit float", 16, PHOTOMETRIC_MINISBLACK, 1));
    {
        Layout l = floats("RGB, 32-bit float, deflate with the floating-point predictor", 32,
                          PHOTOMETRIC_RGB, 3);
        l.compression = COMPRESSION_ADOBE_DEFLATE;
        // Predictor 3 is the one defined for floating-point samples; it regroups their bytes
        // before taking differences.
        l.predictor = 3;
        out.push_back(l);
    }
    for (const std::uint16_t bits : {2, 16}) {
        // Palette of 2^bits entries: reds rise, greens fall, blues alternate.
        Layout l{"palette", bits, SAMPLEFORMAT_UINT, PHOTOMETRIC_PALETTE, 1};
        const std::size_t n = std::size_t(1) << bits;
        const auto entry = [n](std::size_t i, int c) {
            // Entries are 16 bits wide. With 4 entries the reds are 0, 21845, 43690 and 65535, the
            // greens the same in reverse, and the blues 0 for even and 65535 for odd indexes.
            return std::uint16_t(c == 0   ? i * 65535 / (n - 1)
                                 : c == 1 ? 65535 - i * 65535 / (n - 1)
                                          : (i & 1) * 65535);
        };
        // The channel is the outer loop, since write() splits the map into a run of reds, one of
        // greens and one of blues.
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < n; ++i)
                l.colourMap.push_back(entry(i, c));
        l.sample = ramps(bits);
        l.colour = [entry, bits](int x, int y) {
            const auto i = std::size_t(ramp(x, y, 0, bits));
            // The high byte of an entry is its 8-bit colour: 21845 is 0x5555 and gives 85.
            return Rgb{double(entry(i, 0) >> 8), double(entry(i, 1) >> 8),
                       double(entry(i, 2) >> 8)};
        };
        out.push_back(l);
    }
    for (const std::uint16_t bits : {8, 16}) {
        // Ink amounts: the ramp of each ink, the colour what is left of white.
        Layout l{"CMYK", bits, SAMPLEFORMAT_UINT, PHOTOMETRIC_SEPARATED, 4};
        // One depth covers separate planes and the other contiguous ones.
        l.planar = bits == 8 ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
        l.sample = ramps(bits);
        l.colour = [bits](int x, int y) {
            // Full ink leaves 0 and no ink leaves 1. Each of the first three inks dims one of red,
            // green and blue, and the fourth dims all three.
            const auto left = [&](int c) { return 1 - level(ramp(x, y, c, bits), bits) / 255; };
            const double k = left(3);
            return Rgb{255 * left(0) * k, 255 * left(1) * k, 255 * left(2) * k};
        };
        l.tolerance = 2;
        out.push_back(l);
    }
    {
        Layout l{"CMYK with unassociated alpha, on white", 8, SAMPLEFORMAT_UINT,
                 PHOTOMETRIC_SEPARATED, 5};
        l.extra = {EXTRASAMPLE_UNASSALPHA};
        l.sample = ramps(8);
        l.colour = [](int x, int y) {
            // At 8 bits the ramp already runs from 0 to 255, so it needs no level().
            const auto left = [&](int c) { return 1 - ramp(x, y, c, 8) / 255; };
            const double a = ramp(x, y, 4, 8) / 255;
            // Mixes the colour with white by alpha: alpha 0 gives 255 whatever the inks are, and
            // black at half alpha gives 127.5.
            const auto onWhite = [&](double v) { return 255 * (v * a + 1 - a); };
            return Rgb{onWhite(left(0) * left(3)), onWhite(left(1) * left(3)),
                       onWhite(left(2) * left(3))};
        };
        l.tolerance = 2;
        out.push_back(l);
    }
    for (const std::uint16_t bits : {8, 16}) {
        Layout l{"grey with unassociated alpha, on white", bits, SAMPLEFORMAT_UINT,
                 PHOTOMETRIC_MINISBLACK, 2};
        l.extra = {EXTRASAMPLE_UNASSALPHA};
        l.sample = ramps(bits);
        l.colour = [bits](int x, int y) {
            const double v = level(ramp(x, y, 0, bits), bits), a = level(ramp(x, y, 1, bits), bits);
            // Both values are on the scale of 0 to 255: v = 100 with a = 51 gives (5100 + 255 *
            // 204) / 255 = 224.
            return grey((v * a + 255 * (255 - a)) / 255);
        };
        l.tolerance = 2;
        out.push_back(l);
    }
    {
        Layout l = rgb("RGBA, 16 bits, associated alpha", 16);
        // rgb() leaves three samples, so the fourth has to be counted here for the alpha to be
        // written.
        l.samples = 4;
        l.extra = {EXTRASAMPLE_ASSOCALPHA};
        // Premultiplied: colour samples never exceed alpha.
        l.sample = [](int x, int y, int c) {
            const double a = ramp(x, y, 3, 16);
            // A colour sample is 0, 1, 2 or 3 quarters of alpha, rounded down.
            return c == 3 ? a : std::floor(a * double((x + y + c) % 4) / 4);
        };
        // Captures the layout after `sample` was replaced, so the colours follow the premultiplied
        // samples and not the ramps from rgb().
        l.colour = [l](int x, int y) {
            const auto v = [&](int c) {
                // The colour already carries its alpha, so only the white showing through is
                // added: colour 64 with alpha 128 gives 64 + 127 = 191.
                return level(l.sample(x, y, c), 16) + 255 - level(l.sample(x, y, 3), 16);
            };
            return Rgb{std::min(255.0, v(0)), std::min(255.0, v(1)), std::min(255.0, v(2))};
        };
        l.tolerance = 2;
        out.push_back(l);
    }
    return out;
}

// Returns the largest difference found in any channel, rounded to a whole number. It runs over the
// decoded size, so an empty picture would give 0; the layout test asserts the size beforehand.
int worst(const Decoded& d, const std::function<Rgb(int, int)>& colour) {
    int worst = 0;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            const std::uint32_t p = d.pixel(x, y);
            const Rgb c = colour(x, y);
            // A decoded pixel holds red in bits 16 to 23, green in 8 to 15 and blue in the lowest
            // eight.
            const double got[3] = {double(p >> 16 & 255), double(p >> 8 & 255), double(p & 255)};
            const double want[3] = {c.r, c.g, c.b};
            for (int i = 0; i < 3; ++i)
                worst = std::max(worst, int(std::lround(std::abs(got[i] - want[i]))));
        }
    return worst;
}

// A failed decode or a wrong size ends the test, since the pixels could not be compared, while
// wrong colours are only recorded and the remaining layouts still run.
TEST(TiffLayouts, EveryLayoutGivesTheColoursOfItsSamples) {
    ASSERT_TRUE(tiff().loaded());
    for (const Layout& l : layouts()) {
        // Several layouts share a name such as "grey", so the depth is added to tell them apart.
        SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(l.bits) + " bits");
        const Bytes file = write(l);
        const Decoded d = tiff().decode(file);
        ASSERT_EQ(d.result, PLUGIN_OK);
        ASSERT_EQ(d.width, W);
        ASSERT_EQ(d.height, H);
        EXPECT_LE(worst(d, l.colour), l.tolerance);
    }
}

TEST(TiffLayouts, EveryOrientationIsTurnedUpright) {
    ASSERT_TRUE(tiff().loaded());
    // The sample path, and the RGBA path by way of a CIE L*a*b* picture.
    Layout lab = rgb("CIE L*a*b*", 8);
    // The ramps are simply taken as L*a*b* samples. The layout's `colour` no longer fits them, but
    // this test does not use it.
    lab.photometric = PHOTOMETRIC_CIELAB;
    for (const Layout& l : {rgb("RGB", 8), lab}) {
        // The reference is the plugin's own decoding at orientation 1, so no expected colours have
        // to be worked out for L*a*b*.
        const Decoded stored = tiff().decode(write(l, 1));
        ASSERT_EQ(stored.result, PLUGIN_OK);
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(std::string(l.name) + ", orientation " + std::to_string(o));
            const Bytes file = write(l, o);
            PluginPictureInfo info{};
            ASSERT_EQ(tiff().pictureInfo(file, info), PLUGIN_OK);
            const Decoded d = tiff().decode(file);
            ASSERT_EQ(d.result, PLUGIN_OK);
            // Orientations 5 to 8 exchange rows and columns, so the 21 x 11 picture must be
            // reported and decoded as 11 x 21.
            EXPECT_EQ(info.width, o >= 5 ? H : W);
            EXPECT_EQ(info.height, o >= 5 ? W : H);
            ASSERT_EQ(d.width, info.width);
            ASSERT_EQ(d.height, info.height);
            int mismatches = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    int ux = 0, uy = 0;
                    // Receives the upright width and height and sets ux and uy to where the stored
                    // pixel (x, y) belongs.
                    testsupport::uprightPlace(o, x, y, o >= 5 ? H : W, o >= 5 ? W : H, ux, uy);
                    // Turning a picture only moves its pixels, so they must be equal, with no
                    // tolerance.
                    mismatches += d.pixel(ux, uy) != stored.pixel(x, y);
                }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// YCbCr coefficients: those of Rec. 601 (the default) and of Rec. 709.
struct Coefficients {
    const char* name;
    // Shares of red, green and blue in luma; they add up to 1, which the equations in colour()
    // depend on.
    float kr, kg, kb;
    // When false, openYCbCr() writes no coefficients and the reader has to fall back on the
    // default.
    bool tagged;

    // The colour of 8-bit luma and chroma.
    Rgb colour(double luma, double cb, double cr) const {
        // Chroma is centred on 128 and scaled by 2 - 2k: 1.402 for red and 1.772 for blue with the
        // Rec. 601 values.
        const double r = luma + (2 - 2 * kr) * (cr - 128), b = luma + (2 - 2 * kb) * (cb - 128);
        // Solves luma = kr r + kg g + kb b for green. It needs red and blue before they are
        // clamped, so clamping comes last.
        const double g = (luma - kr * r - kb * b) / kg;
        const auto clamp = [](double c) { return std::clamp(c, 0.0, 255.0); };
        return Rgb{clamp(r), clamp(g), clamp(b)};
    }
};
const Coefficients YCbCrCoefficients[] = {{"Rec. 601, no tag", 0.299f, 0.587f, 0.114f, false},
                                          {"Rec. 709", 0.2126f, 0.7152f, 0.0722f, true}};

// Sets the tags both halves of the test share. The caller adds subsampling or JPEG tags and the
// strip size, then writes, and must close the handle before reading the file.
TIFF* openYCbCr(const TempFile& file, const Coefficients& k, std::uint16_t compression) {
    TIFF* t = TIFFOpen(file.path.c_str(), "w");
    EXPECT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    if (k.tagged) {
        float values[3] = {k.kr, k.kg, k.kb};
        TIFFSetField(t, TIFFTAG_YCBCRCOEFFICIENTS, values);
    }
    return t;
}

// YCbCr with chroma for 2 x 2 pixels: as LZW-compressed samples (written here in their data
// units) and as JPEG (libtiff's encoder makes the YCbCr of RGB rows by Rec. 601, so that a file
// tagged with other coefficients stands for other colours), each with both sets of coefficients.
TEST(TiffLayouts, SubsampledYCbCrGivesItsColours) {
    ASSERT_TRUE(tiff().loaded());
    // Runs from 40 to 250 inside the picture. Past the right edge it can exceed 255 and wrap in
    // the cast, as with 258 at (21, 10), but those samples only pad a unit and are not compared.
    const auto luma = [](int x, int y) { return 40 + 8 * x + 5 * y; };
    const auto cb = [](int bx, int by) { return 160 + 3 * bx - 2 * by; };
    const auto cr = [](int bx, int by) { return 170 - 2 * bx + 3 * by; };
    for (const Coefficients& k : YCbCrCoefficients) {
        SCOPED_TRACE(k.name);
        TempFile file;
        TIFF* t = openYCbCr(file, k, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
        // Two rows to a strip make each strip exactly one row of data units.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
        for (int y = 0; y < H; y += 2) {
            Bytes units;
            for (int x = 0; x < W; x += 2) {
                // A unit is four lumas, row by row, then one Cb and one Cr. Eleven units cover 21
                // columns, so a strip has 66 bytes, the last one too, although only one of its
                // rows belongs to the picture.
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        units.push_back(std::uint8_t(luma(x + dx, y + dy)));
                units.push_back(std::uint8_t(cb(x / 2, y / 2)));
                units.push_back(std::uint8_t(cr(x / 2, y / 2)));
            }
            ASSERT_GE(TIFFWriteEncodedStrip(t, std::uint32_t(y / 2), units.data(),
                                            tmsize_t(units.size())),
                      0);
        }
        TIFFClose(t);
        const Decoded d = tiff().decode(readFile(file.path));
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_LE(worst(d,
                        [&](int x, int y) {
                            // The four pixels of a unit share its chroma unblended: (4, 2) and (5,
                            // 3) both take block (2, 1).
                            return k.colour(luma(x, y), cb(x / 2, y / 2), cr(x / 2, y / 2));
                        }),
                  2);
    }

    // JPEG: smooth colours come back within the losses of the encoder.
    // Smooth but strong colours, where the coefficients make a difference.
    const auto source = [](int x, int y, int c) {
        // Over the picture red stays within 160 to 210, green within 60 to 130 and blue within 120
        // to 160, so the cast to a byte below loses nothing.
        const int rgb[3] = {200 - 2 * x + y, 60 + 3 * x + y, 140 + x - 2 * y};
        return double(rgb[c]);
    };
    for (const Coefficients& k : YCbCrCoefficients) {
        SCOPED_TRACE(std::string("JPEG, ") + k.name);
        TempFile file;
        TIFF* t = openYCbCr(file, k, COMPRESSION_JPEG);
        // Makes libtiff accept RGB rows and convert them itself. The tag belongs to the JPEG
        // codec, so the compression must already be set.
        TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
        // More than the eleven rows of the picture, so one strip holds it all; 16 is also the
        // height of a JPEG coding unit with 2 x 2 chroma.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        for (int y = 0; y < H; ++y) {
            Bytes row;
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c)
                    row.push_back(std::uint8_t(source(x, y, c)));
            ASSERT_GE(TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0), 0);
        }
        TIFFClose(t);
        const Decoded d = tiff().decode(readFile(file.path));
        ASSERT_EQ(d.result, PLUGIN_OK);
        EXPECT_LE(worst(d,
                        [&](int x, int y) {
                            const double r = source(x, y, 0), g = source(x, y, 1),
                                         b = source(x, y, 2);
                            // Repeats the encoder's Rec. 601 conversion, then reads the result
                            // with the file's coefficients. By Rec. 601 the source comes back; by
                            // Rec. 709 the first pixel (200, 60, 140) becomes about (211, 78,
                            // 141), far enough away for an ignored tag to exceed the tolerance of
                            // 5.
                            const double l = 0.299 * r + 0.587 * g + 0.114 * b;
                            return k.colour(l, 128 + (b - l) / 1.772, 128 + (r - l) / 1.402);
                        }),
                  5);
    }
}

// Log-encoded luminance (SGI LogL) comes out as libtiff's 8-bit rendering of it: the square root
// of the luminance, 1 and above white.
TEST(TiffLayouts, LogLuminanceInEightBits) {
    ASSERT_TRUE(tiff().loaded());
    const float luminance[] = {0.0f, 0.01f, 0.1f, 0.25f, 0.5f, 0.81f, 1.0f, 4.0f};
    const int n = int(std::size(luminance));
    TempFile file;
    TIFF* t = TIFFOpen(file.path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, n);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_LOGL);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_SGILOG);
    // Tells the codec that rows are handed over as plain floats, which it encodes itself; it is a
    // codec tag, so it follows the compression.
    TIFFSetField(t, TIFFTAG_SGILOGDATAFMT, SGILOGDATAFMT_FLOAT);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<float> row(luminance, luminance + n);
    for (std::uint32_t y = 0; y < 2; ++y)
        ASSERT_GE(TIFFWriteScanline(t, row.data(), y, 0), 0);
    TIFFClose(t);
    const Decoded d = tiff().decode(readFile(file.path));
    ASSERT_EQ(d.result, PLUGIN_OK);
    ASSERT_EQ(d.width, n);
    for (int x = 0; x < n; ++x) {
        // 0.25 gives 256 * 0.5 = 128 and 0.81 gives 230; 1 gives 256 and 4 gives 512, both cut to
        // 255.
        const int want = std::min(255, int(256 * std::sqrt(double(luminance[x]))));
        // Multiplying by 0x010101 copies the grey into all three channels, 128 becoming 0x808080.
        // The second row is the one checked, so decoding has to get past the first.
        EXPECT_TRUE(near(d.pixel(x, 1), std::uint32_t(want) * 0x010101u, 2))
            << luminance[x] << " came out " << std::hex << d.pixel(x, 1);
    }
}

} // namespace
} // namespace plugintest
