#include "heif/AvifDecode.h"

#include "heif/ReducedYuv.h"

#include <avif/avif.h>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace plugin::avif {

namespace {

struct DecoderEnd {
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderEnd>;

std::int32_t failure(avifResult r) {
    switch (r) {
    case AVIF_RESULT_OUT_OF_MEMORY:
        return PLUGIN_ERR_NO_MEMORY;
    case AVIF_RESULT_NOT_IMPLEMENTED:
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
        return PLUGIN_ERR_UNSUPPORTED;
    default:
        return PLUGIN_ERR_CORRUPT;
    }
}

// Reads the file's boxes, with the library's limits set to the plug-ins' own; a decode then runs
// on up to `threads` threads. Strictness is off: files without a pixel information box or with
// an odd clean aperture are common, and other readers show them.
std::int32_t open(Bytes in, Decoder& d, unsigned threads = 1) {
    d.reset(avifDecoderCreate());
    if (!d)
        return PLUGIN_ERR_NO_MEMORY;
    d->maxThreads = int(threads);
    d->imageSizeLimit = std::uint32_t(MaxPixels);
    d->imageDimensionLimit = std::uint32_t(MaxSide);
    d->strictFlags = AVIF_STRICT_DISABLED;
    d->ignoreExif = AVIF_TRUE;
    d->ignoreXMP = AVIF_TRUE;
    avifResult r = avifDecoderSetIOMemory(d.get(), in.data, in.size);
    if (r == AVIF_RESULT_OK)
        r = avifDecoderParse(d.get());
    return r == AVIF_RESULT_OK ? PLUGIN_OK : failure(r);
}

// Where the picture as shown comes from in the decoded one: the clean aperture's rectangle,
// then a turn anticlockwise by angle quarters, then a mirror (0 exchanges top and bottom,
// 1 left and right; -1 none).
struct Geometry {
    avifCropRect crop{};
    int angle = 0;
    int mirror = -1;

    std::int64_t width() const { return angle % 2 ? crop.height : crop.width; }
    std::int64_t height() const { return angle % 2 ? crop.width : crop.height; }
    bool plain() const { return angle == 0 && mirror < 0; }

    // The decoded pixel shown at x, y.
    std::pair<std::int64_t, std::int64_t> source(std::int64_t x, std::int64_t y) const {
        if (mirror == 0)
            y = height() - 1 - y;
        else if (mirror == 1)
            x = width() - 1 - x;
        const std::int64_t w = crop.width, h = crop.height;
        std::int64_t cx = x, cy = y;
        if (angle == 1)
            cx = w - 1 - y, cy = x;
        else if (angle == 2)
            cx = w - 1 - x, cy = h - 1 - y;
        else if (angle == 3)
            cx = y, cy = h - 1 - x;
        return {crop.x + cx, crop.y + cy};
    }
};

Geometry geometryOf(const avifImage* image) {
    Geometry g;
    g.crop = avifCropRect{0, 0, image->width, image->height};
    if (image->transformFlags & AVIF_TRANSFORM_CLAP) {
        // An aperture that breaks the rules is left out, as other readers do.
        avifCropRect rect{};
        avifDiagnostics diagnostics{};
        if (avifCropRectConvertCleanApertureBox(&rect, &image->clap, image->width, image->height,
                                                image->yuvFormat, &diagnostics) &&
            rect.width > 0 && rect.height > 0 && rect.x + rect.width <= image->width &&
            rect.y + rect.height <= image->height)
            g.crop = rect;
    }
    if (image->transformFlags & AVIF_TRANSFORM_IROT)
        g.angle = image->irot.angle & 3;
    if (image->transformFlags & AVIF_TRANSFORM_IMIR)
        g.mirror = image->imir.mode & 1;
    return g;
}

// Where the top left pixel shown is in the decoded rows.
std::size_t firstOffset(const Geometry& g, std::size_t rowBytes, int channels) {
    const auto [x, y] = g.source(0, 0);
    return std::size_t(y) * rowBytes + std::size_t(x) * std::size_t(channels);
}

// Lays the decoded rows into the picture as shown.
void place(const Geometry& g, const std::uint8_t* pixels, std::size_t rowBytes, int channels,
           Picture& pic) {
    const auto at = [&](std::pair<std::int64_t, std::int64_t> p) {
        return pixels + std::size_t(p.second) * rowBytes + std::size_t(p.first) * channels;
    };
    if (g.plain()) {
        putRgbRows(pic, pixels + firstOffset(g, rowBytes, channels), rowBytes, channels);
        return;
    }
    const std::int32_t w = pic.width();
    std::vector<std::uint8_t> row(std::size_t(w) * std::size_t(channels));
    for (std::int32_t y = 0; y < pic.height(); ++y) {
        const std::uint8_t* first = at(g.source(0, y));
        const std::ptrdiff_t step = w > 1 ? at(g.source(1, y)) - first : 0;
        std::uint8_t* out = row.data();
        for (std::int32_t x = 0; x < w; ++x, out += channels)
            std::memcpy(out, first + x * step, std::size_t(channels));
        putRgbRow(row.data(), channels, w, pic.row(y));
    }
}

// The conversion to sRGB of the picture's colour: its ICC profile, else its code points. A
// monochrome picture's RGB samples take a grey profile.
imglib::colour::Conversion colourOf(const avifImage* image, int channels) {
    using imglib::colour::Conversion;
    using imglib::colour::Layout;
    const bool mono = image->yuvFormat == AVIF_PIXEL_FORMAT_YUV400;
    const Layout layout = channels == 4 ? (mono ? Layout::MonoRgba : Layout::Rgba)
                                        : (mono ? Layout::MonoRgb : Layout::Rgb);
    if (image->icc.size > 0)
        return Conversion::fromIcc({image->icc.data, image->icc.size}, layout);
    return Conversion::fromCodePoints(image->colorPrimaries, image->transferCharacteristics,
                                      layout);
}

// The thumbnail reduced k times from the decoder's 8-bit YUV planes, or nothing for a picture
// that does not come so (transparency, more bits, turned, cropped off its top left), which goes
// the RGB way.
bool comesFromYuv(const avifImage* image, const Geometry& shown, bool alpha) {
    return shown.plain() && shown.crop.x == 0 && shown.crop.y == 0 && image->depth == 8 && !alpha;
}

std::optional<std::int32_t> reducedFromYuv(const avifImage* image, const Geometry& shown, int k,
                                           Picture& pic) {
    if (!comesFromYuv(image, shown, image->alphaPlane != nullptr) || image->yuvPlanes[0] == nullptr)
        return std::nullopt;
    yuv::Planes planes;
    planes.width = std::int32_t(shown.crop.width);
    planes.height = std::int32_t(shown.crop.height);
    avifPixelFormatInfo format;
    avifGetPixelFormatInfo(image->yuvFormat, &format);
    planes.xShift = int(format.chromaShiftX);
    planes.yShift = int(format.chromaShiftY);
    for (int p = 0; p < (format.monochrome ? 1 : 3); ++p) {
        planes.plane[p] = image->yuvPlanes[p];
        planes.stride[p] = std::ptrdiff_t(image->yuvRowBytes[p]);
    }
    const yuv::Coding coding{int(image->matrixCoefficients), int(image->colorPrimaries),
                             image->yuvRange == AVIF_RANGE_FULL};
    std::int32_t w = 0, h = 0;
    std::vector<std::uint8_t> rgb = yuv::reducedRgb(planes, coding, k, w, h);
    if (rgb.empty())
        return PLUGIN_ERR_NO_MEMORY;
    colourOf(image, 3).convertRows(rgb.data(), 3 * w, h, w);
    if (!pic.create(w, h, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    putRgbRows(pic, rgb.data(), std::size_t(3 * w), 3);
    return PLUGIN_OK;
}

} // namespace

bool isAvif(const std::uint8_t* head, std::size_t bytes) {
    const avifROData data{head, bytes};
    return avifPeekCompatibleFileType(&data) == AVIF_TRUE;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Decoder d;
    if (const std::int32_t r = open(in, d); r != PLUGIN_OK)
        return r;
    const Geometry g = geometryOf(d->image);
    if (!sizeAllowed(g.width(), g.height()))
        return PLUGIN_ERR_NO_MEMORY;
    describe(out, std::int32_t(g.width()), std::int32_t(g.height()), 24);
    return PLUGIN_OK;
}

std::int32_t decode(Bytes in, Picture& pic, unsigned threads, int minWidth, int minHeight) {
    Decoder d;
    if (const std::int32_t r = open(in, d, threads); r != PLUGIN_OK)
        return r;
    if (const avifResult r = avifDecoderNextImage(d.get()); r != AVIF_RESULT_OK)
        return failure(r);
    // The first picture of a sequence may differ in size from what the boxes said.
    const avifImage* image = d->image;
    const Geometry shown = geometryOf(image);
    if (!sizeAllowed(shown.width(), shown.height()))
        return PLUGIN_ERR_NO_MEMORY;
    const int k =
        minWidth > 0 ? reductionFactor(shown.width(), shown.height(), minWidth, minHeight) : 1;
    if (k > 1)
        if (const std::optional<std::int32_t> r = reducedFromYuv(image, shown, k, pic))
            return *r;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.depth = 8;
    const int channels = image->alphaPlane != nullptr ? 4 : 3;
    rgb.format = channels == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.rowBytes = image->width * std::uint32_t(channels);
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(std::size_t(rgb.rowBytes) * image->height);
    } catch (const std::bad_alloc&) {
        return PLUGIN_ERR_NO_MEMORY;
    }
    rgb.pixels = pixels.data();
    if (const avifResult r = avifImageYUVToRGB(image, &rgb); r != AVIF_RESULT_OK)
        return failure(r);
    colourOf(image, channels)
        .convertRows(pixels.data(), std::ptrdiff_t(rgb.rowBytes), int(image->height),
                     int(image->width));
    if (k > 1 && shown.plain())
        return putReducedRgbRows(pic, pixels.data() + firstOffset(shown, rgb.rowBytes, channels),
                                 rgb.rowBytes, channels, std::int32_t(shown.width()),
                                 std::int32_t(shown.height()), k)
                   ? PLUGIN_OK
                   : PLUGIN_ERR_NO_MEMORY;
    if (!pic.create(std::int32_t(shown.width()), std::int32_t(shown.height()), 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    place(shown, pixels.data(), rgb.rowBytes, channels, pic);
    return PLUGIN_OK;
}

std::uint64_t thumbnailCost(Bytes in, int k) {
    Decoder d;
    if (open(in, d) != PLUGIN_OK)
        return 0;
    const avifImage* image = d->image;
    avifPixelFormatInfo format;
    avifGetPixelFormatInfo(image->yuvFormat, &format);
    const std::uint64_t pixels = std::uint64_t(image->width) * image->height;
    const std::uint64_t sample = image->depth > 8 ? 2 : 1;
    const std::uint64_t chroma =
        format.monochrome ? 0 : 2 * (pixels >> (format.chromaShiftX + format.chromaShiftY));
    // dav1d's planes with their borders, about a quarter more than the samples (as measured
    // with dav1d 1.0 on 12-megapixel photos).
    const std::uint64_t planes =
        (pixels + chroma + (d->alphaPresent ? pixels : 0)) * sample * 5 / 4;
    const Geometry shown = geometryOf(image);
    if (k > 1 && comesFromYuv(image, shown, d->alphaPresent))
        return planes;
    const std::uint64_t rgb = pixels * (d->alphaPresent ? 4 : 3);
    return planes + rgb + (k > 1 && shown.plain() ? 0 : 3 * pixels);
}

} // namespace plugin::avif
