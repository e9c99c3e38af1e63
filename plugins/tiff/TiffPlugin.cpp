// "ifTIFF6.spi": TIFF files through libtiff: the first page, in strips or tiles, with any
// compression libtiff decodes, turned upright by its Orientation tag. Grey, palette, RGB and
// CMYK pictures of every depth are read sample by sample; other photometric interpretations go
// through libtiff's RGBA interface. Delivered as 24-bit sRGB pictures (from the file's ICC
// profile, or from CIE L*a*b*); where the file has transparency the picture stands on white.
#include "common/Plugin.h"
#include "tiff/RgbaPath.h"
#include "tiff/SamplePath.h"
#include "tiff/TiffFile.h"
#include "tiff/UprightRows.h"

#include <algorithm>

namespace plugin {

namespace {

std::uint16_t dotsPerInch(std::int32_t pelsPerMeter) {
    return std::uint16_t(std::min(pelsPerMeter * 0.0254 + 0.5, 65535.0));
}

bool supported(const std::uint8_t* h, std::size_t n) {
    return tiff::signature(h, n);
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    tiff::Stream stream;
    tiff::Tiff tif;
    std::uint32_t w = 0, h = 0;
    if (const std::int32_t r = tiff::open(in, stream, tif, w, h); r != PLUGIN_OK)
        return r;
    const int orientation = tiff::orientation(tif.get());
    tiff::uprightSize(orientation, w, h);
    describe(out, std::int32_t(w), std::int32_t(h), 24);
    std::int32_t x = tiff::pelsPerMeter(tif.get(), TIFFTAG_XRESOLUTION);
    std::int32_t y = tiff::pelsPerMeter(tif.get(), TIFFTAG_YRESOLUTION);
    if (orientation >= 5)
        std::swap(x, y);
    out.xDensity = dotsPerInch(x);
    out.yDensity = dotsPerInch(y);
    return PLUGIN_OK;
}

// The conversion to sRGB of the ICC profile of an RGB picture (grey and inks go through their
// profiles as their samples are read; L*a*b* samples are not RGB, whatever the profile says).
imglib::colour::Conversion fileColour(TIFF* t) {
    std::uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    const bool rgb = photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR ||
                     photometric == PHOTOMETRIC_PALETTE;
    std::uint32_t bytes = 0;
    const void* icc = nullptr;
    if (!rgb || !TIFFGetField(t, TIFFTAG_ICCPROFILE, &bytes, &icc) || icc == nullptr)
        return {};
    return imglib::colour::Conversion::fromIcc({static_cast<const std::uint8_t*>(icc), bytes},
                                               imglib::colour::Layout::Bgr);
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    tiff::Stream stream;
    tiff::Tiff tif;
    std::uint32_t w = 0, h = 0;
    if (const std::int32_t r = tiff::open(in, stream, tif, w, h); r != PLUGIN_OK)
        return r;
    TIFF* t = tif.get();
    const int orientation = tiff::orientation(t);
    std::uint32_t uw = w, uh = h;
    tiff::uprightSize(orientation, uw, uh);
    const bool bySamples = tiff::samplesReadable(t);
    char message[1024];
    if (!bySamples && !TIFFRGBAImageOK(t, message))
        return PLUGIN_ERR_UNSUPPORTED;
    if (!pic.create(std::int32_t(uw), std::int32_t(uh), 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    std::int32_t x = tiff::pelsPerMeter(t, TIFFTAG_XRESOLUTION);
    std::int32_t y = tiff::pelsPerMeter(t, TIFFTAG_YRESOLUTION);
    if (orientation >= 5)
        std::swap(x, y);
    pic.setDensity(x, y);
    tiff::UprightRows rows(pic, orientation);
    const std::int32_t r = bySamples ? tiff::readSamples(t, w, h, rows, progress)
                                     : tiff::readRgba(t, w, h, rows, progress);
    if (r == PLUGIN_OK)
        convertColours(pic, fileColour(t));
    return r;
}

} // namespace

const Format ThisFormat = {"TIFF (strips and tiles, first page) through libtiff",
                           "*.tif;*.tiff;*.nsk",
                           "TIFF",
                           supported,
                           info,
                           decode};

} // namespace plugin
