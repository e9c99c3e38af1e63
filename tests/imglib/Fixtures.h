#pragma once
// Small image files made on the spot, and a view of a handle's bitmap.
#include "imglib/ImgLib.h"
#include "support/BitmapFile.h"
#include "support/TempFolder.h"
#include "support/UprightPlace.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace imgtest {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
    std::string file(const std::string& name) const { return (folder_ / name).string(); }

private:
    testsupport::TempFolder folder_{"imglib"};
};

void writeBytes(const std::string& path, const Bytes& bytes);
Bytes readBytes(const std::string& path);

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture as indexes (palette images) or colours, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> palette;        // empty for true colour
    std::vector<std::uint8_t> index; // width x height
    std::vector<Rgb> colour;         // width x height
    std::int32_t pelsPerMeter = 0;

    Rgb at(int x, int y) const {
        const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
        return palette.empty() ? colour[i] : palette[index[i]];
    }
};

// The upright w x h picture coloured by colourAt(x, y), as a file stores it under an EXIF
// orientation (5 to 8 swap its sides).
template <class ColourAt> Picture storedUpright(int orientation, int w, int h, ColourAt colourAt) {
    Picture p;
    const bool turned = orientation >= 5;
    p.width = turned ? h : w;
    p.height = turned ? w : h;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int ux = 0, uy = 0;
            testsupport::uprightPlace(orientation, x, y, w, h, ux, uy);
            p.colour.push_back(colourAt(ux, uy));
        }
    return p;
}

// A smooth colour picture, and a palette picture using every colour of a palette of 2^bits.
Picture gradient(int width, int height);
Picture palettePicture(int width, int height, int bits);

// A bitmap file of the picture: 1, 4, 8 (palette) or 24 bits, bottom-up.
Bytes bmpFile(const Picture& p, int bitCount);

// A PNG written by libpng directly: samples are given as the file holds them, rows top-down.
struct PngSpec {
    int width = 0;
    int height = 0;
    int colourType = 0;
    int bitDepth = 8;
    bool interlace = false;
    std::vector<Rgb> palette;
    Bytes samples; // packed rows as in the file, without filter bytes
    // Colour chunks: iCCP, gAMA (0: none), cHRM (white, red, green, blue x and y), sRGB, cICP.
    Bytes icc{};
    double gamma = 0;
    std::vector<double> chromaticities{};
    bool srgb = false;
    Bytes cicp{};
    // tRNS: alpha of each palette entry, or the transparent grey { g } or colour { r, g, b }.
    std::vector<int> trns{};
};
Bytes pngFile(const PngSpec& spec);

// A GIF with one frame placed on a logical screen.
struct GifSpec {
    int screenWidth = 0;
    int screenHeight = 0;
    int left = 0, top = 0, width = 0, height = 0;
    int background = 0;
    int transparent = -1;
    bool interlace = false;
    std::vector<Rgb> palette; // power of two entries
    Bytes index;              // width x height
};
Bytes gifFile(const GifSpec& spec);
// A 256-colour GIF of one frame filling its screen, coded with a deferred clear: once the
// 4096-entry code table is full the stream goes on with 12-bit codes, and sends a clear code
// after clearAfter of them (never for 0).
Bytes gifWithDeferredClear(int width, int height, const std::vector<Rgb>& palette,
                           const Bytes& index, int clearAfter = 0);

// The JPEG with the profile in APP2 segments after its start marker, split where a segment is
// full (or into `segments` pieces, when more).
Bytes withIccProfile(const Bytes& jpeg, const Bytes& profile, int segments = 1);

// A JPEG in CMYK with an Adobe marker (inverted samples, as common writers store them).
Bytes cmykJpegFile(int width, int height, const std::uint8_t cmyk[4]);

// A JPEG written by libjpeg directly: grey, YCbCr or RGB (stored as such), the first component
// sampled h x v and the others 1 x 1, progressive by libjpeg's own script or baseline, with a
// restart marker every restartInterval MCUs.
struct JpegSpec {
    int components = 3;
    bool rgb = false;
    int h = 1;
    int v = 1;
    bool progressive = true;
    int restartInterval = 0;
    int quality = 90;
};
Bytes jpegFile(const Picture& p, const JpegSpec& spec);

// libjpeg's own decode of a file at 1/denom, grey or BGR rows top-down, with the library's rule
// for warnings (only an end of data inside the image fails); false where libjpeg fails.
struct Decoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes samples;
};
bool libjpegDecode(const Bytes& file, int denom, Decoded& out);

// What MapDIB shows of a handle.
struct View {
    platform::BitmapInfoHeader header;
    const platform::RgbQuad* colours = nullptr;
    const std::uint8_t* bits = nullptr;

    View(imglib::Library& lib, imglib::Handle h);
    std::size_t rowBytes() const;
    int index(int x, int y) const; // palette index, y from the top
    Rgb at(int x, int y) const;    // colour, y from the top
};

// Largest difference of any channel between the handle's picture and the expected one.
int maxDifference(const View& v, const Picture& p);

} // namespace imgtest
