// HEIF files: HEIC (HEVC) through libheif, AVIF (AV1) through libavif. The primary picture
// with its rotation, mirroring and crop applied. Thumbnails come from the thumbnail pictures the
// file holds where one is large enough. Delivered as 24-bit sRGB pictures; transparency stands
// on white.
#include "common/DecodeThreads.h"
#include "common/Plugin.h"
#include "heif/AvifDecode.h"
#include "heif/DerivedSizes.h"
#include "heif/ReducedYuv.h"
#include "imglib/ColourProfile.h"

#include <libheif/heif.h>
#include <memory>
#include <optional>
#include <vector>

namespace plugin {

namespace {

// The library is set up once for the process, and stays.
void initLibrary() {
    static const bool done = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)done;
}

struct ContextEnd {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleEnd {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageEnd {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
using Context = std::unique_ptr<heif_context, ContextEnd>;
using Handle = std::unique_ptr<const heif_image_handle, HandleEnd>;
using Image = std::unique_ptr<heif_image, ImageEnd>;

// Files whose main brand is the generic mif1 or msf1 leave libheif unsure; their compatible
// brands say whether the pictures are coded in a way it decodes.
bool decodableBrand(const std::uint8_t* h, int n) {
    for (const char* brand : {"heic", "heix", "heim", "heis", "avif"})
        if (heif_has_compatible_brand(h, n, brand) == 1)
            return true;
    return false;
}

bool supported(const std::uint8_t* h, std::size_t n) {
    if (n < 12)
        return false;
    if (avif::isAvif(h, n))
        return true;
    const int bytes = int(std::min<std::size_t>(n, 1 << 20));
    switch (heif_check_filetype(h, bytes)) {
    case heif_filetype_yes_supported:
        return true;
    case heif_filetype_maybe:
        return decodableBrand(h, bytes);
    default:
        return false;
    }
}

// The file's primary picture, with the library's limits set to the plug-ins' own; the pictures
// of a grid then decode on up to `threads` threads (on the caller's alone when that is one).
std::int32_t openPrimary(Bytes in, Context& ctx, Handle& primary, unsigned threads = 1) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    if (!heif::derivedSizesAllowed(in))
        return PLUGIN_ERR_NO_MEMORY;
    initLibrary();
    ctx.reset(heif_context_alloc());
    if (!ctx)
        return PLUGIN_ERR_NO_MEMORY;
    // libheif refuses a side that reaches its limit.
    heif_context_set_maximum_image_size_limit(ctx.get(), int(MaxSide) + 1);
    heif_context_set_max_decoding_threads(ctx.get(), threads > 1 ? int(threads) : 0);
    if (heif_context_read_from_memory_without_copy(ctx.get(), in.data, in.size, nullptr).code !=
        heif_error_Ok)
        return PLUGIN_ERR_CORRUPT;
    heif_image_handle* h = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &h).code != heif_error_Ok)
        return PLUGIN_ERR_CORRUPT;
    primary.reset(h);
    if (!sizeAllowed(heif_image_handle_get_width(h), heif_image_handle_get_height(h)))
        return PLUGIN_ERR_NO_MEMORY;
    return PLUGIN_OK;
}

void describeHandle(const heif_image_handle* h, PluginPictureInfo& out) {
    describe(out, heif_image_handle_get_width(h), heif_image_handle_get_height(h), 24);
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    if (avif::isAvif(in.data, in.size))
        return avif::info(in, out);
    Context ctx;
    Handle primary;
    if (const std::int32_t r = openPrimary(in, ctx, primary); r != PLUGIN_OK)
        return r;
    describeHandle(primary.get(), out);
    return PLUGIN_OK;
}

// The conversion to sRGB of the picture's colour: an ICC profile, or code points (nclx).
imglib::colour::Conversion colourOf(const heif_image_handle* h, imglib::colour::Layout layout) {
    using imglib::colour::Conversion;
    switch (heif_image_handle_get_color_profile_type(h)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(h));
        if (icc.empty() ||
            heif_image_handle_get_raw_color_profile(h, icc.data()).code != heif_error_Ok)
            return {};
        return Conversion::fromIcc(icc, layout);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(h, &nclx).code != heif_error_Ok || !nclx)
            return {};
        const Conversion c = Conversion::fromCodePoints(nclx->color_primaries,
                                                        nclx->transfer_characteristics, layout);
        heif_nclx_color_profile_free(nclx);
        return c;
    }
    default:
        return {};
    }
}

std::int32_t failureOf(const heif_error& e) {
    if (e.code == heif_error_Memory_allocation_error)
        return PLUGIN_ERR_NO_MEMORY;
    return e.code == heif_error_Unsupported_feature ? PLUGIN_ERR_UNSUPPORTED : PLUGIN_ERR_CORRUPT;
}

// The picture as libheif decodes it into the colour space and chroma asked for.
std::int32_t decodeAs(const heif_image_handle* h, heif_colorspace space, heif_chroma chroma,
                      Image& out) {
    heif_decoding_options* options = heif_decoding_options_alloc();
    if (options == nullptr)
        return PLUGIN_ERR_NO_MEMORY;
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    const heif_error e = heif_decode_image(h, &decoded, space, chroma, options);
    heif_decoding_options_free(options);
    out.reset(decoded);
    if (e.code != heif_error_Ok || !out)
        return failureOf(e);
    return PLUGIN_OK;
}

// The layout of decoded samples for the profile of `colour`: samples with only grey in them take a
// grey ICC profile as grey samples would (libheif does not tell whether a picture was coded
// monochrome).
imglib::colour::Layout layoutOf(const heif_image_handle* colour, const std::uint8_t* plane,
                                int stride, int w, int h, int channels) {
    using imglib::colour::Layout;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(colour);
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC)
        return channels == 4 ? Layout::Rgba : Layout::Rgb;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = plane + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < w; ++x, p += channels)
            if (p[0] != p[1] || p[1] != p[2])
                return channels == 4 ? Layout::Rgba : Layout::Rgb;
    }
    return channels == 4 ? Layout::MonoRgba : Layout::MonoRgb;
}

// Converts rows of 8-bit RGB or RGBA samples of one picture of the file to sRGB in place, from its
// own colour, else the primary's.
void convertToSrgb(const heif_image_handle* h, const heif_image_handle* primary,
                   std::uint8_t* plane, int stride, int w, int ht, int channels) {
    const bool own =
        heif_image_handle_get_color_profile_type(h) != heif_color_profile_type_not_present;
    const heif_image_handle* source = own ? h : primary;
    colourOf(source, layoutOf(source, plane, stride, w, ht, channels))
        .convertRows(plane, stride, ht, w);
}

// How the decoded samples code colour: the code points the decoder or the file give, else
// libheif's own assumption (BT.601 in the full range).
yuv::Coding codingOf(const heif_image* image, const heif_image_handle* h) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok || !nclx)
        if (heif_image_handle_get_nclx_color_profile(h, &nclx).code != heif_error_Ok || !nclx)
            return {};
    const yuv::Coding c{nclx->matrix_coefficients, nclx->color_primaries,
                        nclx->full_range_flag != 0};
    heif_nclx_color_profile_free(nclx);
    return c;
}

// The thumbnail reduced k times from the decoder's 8-bit YUV planes, or nothing for a picture
// that does not come so (transparency, more bits), which goes the RGB way.
std::optional<std::int32_t> reducedFromYuv(const heif_image_handle* h,
                                           const heif_image_handle* primary, int k, Picture& pic) {
    if (heif_image_handle_has_alpha_channel(h) || heif_image_handle_get_luma_bits_per_pixel(h) != 8)
        return std::nullopt;
    // Asked for 4:2:0, as HEVC pictures mostly are (anything else would be brought to 4:4:4):
    // the colour of a reduced picture needs no more.
    Image image;
    if (const std::int32_t r = decodeAs(h, heif_colorspace_YCbCr, heif_chroma_420, image);
        r != PLUGIN_OK)
        return r;
    if (heif_image_get_colorspace(image.get()) != heif_colorspace_YCbCr ||
        heif_image_get_chroma_format(image.get()) != heif_chroma_420 ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_Y) != 8)
        return std::nullopt;
    yuv::Planes planes;
    planes.width = heif_image_get_width(image.get(), heif_channel_Y);
    planes.height = heif_image_get_height(image.get(), heif_channel_Y);
    planes.xShift = 1;
    planes.yShift = 1;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int p = 0; p < 3; ++p) {
        int stride = 0;
        planes.plane[p] = heif_image_get_plane_readonly(image.get(), channels[p], &stride);
        planes.stride[p] = stride;
        if (planes.plane[p] == nullptr)
            return PLUGIN_ERR_CORRUPT;
    }
    std::int32_t w = 0, ht = 0;
    std::vector<std::uint8_t> rgb = yuv::reducedRgb(planes, codingOf(image.get(), h), k, w, ht);
    if (rgb.empty())
        return PLUGIN_ERR_NO_MEMORY;
    convertToSrgb(h, primary, rgb.data(), 3 * w, w, ht, 3);
    if (!pic.create(w, ht, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    putRgbRows(pic, rgb.data(), std::size_t(3 * w), 3);
    return PLUGIN_OK;
}

// Decodes one picture of the file (the primary or a thumbnail) to 8-bit RGB or RGBA, in sRGB from
// the colour of `colour` (the primary's where a thumbnail has none of its own), reduced k times.
std::int32_t decodeHandle(const heif_image_handle* h, const heif_image_handle* colour, Picture& pic,
                          int k = 1) {
    if (k > 1)
        if (const std::optional<std::int32_t> r = reducedFromYuv(h, colour, k, pic))
            return *r;
    const bool alpha = heif_image_handle_has_alpha_channel(h) != 0;
    Image image;
    if (const std::int32_t r =
            decodeAs(h, heif_colorspace_RGB,
                     alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, image);
        r != PLUGIN_OK)
        return r;
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int ht = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int channels = alpha ? 4 : 3;
    if (plane == nullptr || stride < w * channels)
        return PLUGIN_ERR_CORRUPT;
    convertToSrgb(h, colour, plane, stride, w, ht, channels);
    if (k > 1)
        return putReducedRgbRows(pic, plane, std::size_t(stride), channels, w, ht, k)
                   ? PLUGIN_OK
                   : PLUGIN_ERR_NO_MEMORY;
    if (!pic.create(w, ht, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    putRgbRows(pic, plane, std::size_t(stride), channels);
    return PLUGIN_OK;
}

std::int32_t decodePrimary(Bytes in, Picture& pic) {
    const DecodeThreads threads;
    if (avif::isAvif(in.data, in.size))
        return avif::decode(in, pic, threads.share());
    Context ctx;
    Handle primary;
    if (const std::int32_t r = openPrimary(in, ctx, primary, threads.share()); r != PLUGIN_OK)
        return r;
    return decodeHandle(primary.get(), primary.get(), pic);
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    if (const std::int32_t r = decodePrimary(in, pic); r != PLUGIN_OK)
        return r;
    return progress.rows(pic.height(), pic.height()) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

std::int64_t area(const heif_image_handle* h) {
    return std::int64_t(heif_image_handle_get_width(h)) * heif_image_handle_get_height(h);
}

// The smallest thumbnail picture of the primary that is at least minWidth x minHeight.
Handle fittingThumbnail(const heif_image_handle* primary, int minWidth, int minHeight) {
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 64)
        return nullptr;
    heif_item_id ids[64];
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, count);
    Handle best;
    for (int i = 0; i < count; ++i) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[i], &t).code != heif_error_Ok)
            continue;
        Handle thumb(t);
        const int w = heif_image_handle_get_width(t);
        const int h = heif_image_handle_get_height(t);
        const bool fits = w >= minWidth && h >= minHeight && sizeAllowed(w, h);
        if (fits && (!best || area(t) < area(best.get())))
            best = std::move(thumb);
    }
    return best;
}

std::int32_t thumbnail(Bytes in, int minWidth, int minHeight, PluginPictureInfo& out, Picture& pic,
                       Progress& progress) {
    const DecodeThreads threads;
    Context ctx;
    Handle primary;
    const std::int32_t opened = openPrimary(in, ctx, primary, threads.share());
    if (opened == PLUGIN_OK) {
        describeHandle(primary.get(), out);
        if (const Handle thumb = fittingThumbnail(primary.get(), minWidth, minHeight))
            if (decodeHandle(thumb.get(), primary.get(), pic) == PLUGIN_OK)
                return PLUGIN_OK;
    }
    // The whole picture's decode is the costly stage.
    if (!progress.rows(0, out.height))
        return PLUGIN_ERR_ABORTED;
    // An AVIF's own picture comes from libavif, which also reads the sequences libheif refuses.
    if (avif::isAvif(in.data, in.size)) {
        if (const std::int32_t r = avif::info(in, out); r != PLUGIN_OK)
            return r;
        return avif::decode(in, pic, threads.share(), minWidth, minHeight);
    }
    if (opened != PLUGIN_OK)
        return opened;
    // Reduced as it is handed over, without the whole 24-bit picture.
    const int k = reductionFactor(out.width, out.height, minWidth, minHeight);
    return decodeHandle(primary.get(), primary.get(), pic, k);
}

// What libheif 1.15 (libde265) holds for each pixel it decodes, as measured on 12-megapixel
// photos: HEVC's planes, twice, and for the RGB way its interleaved picture beside them.
constexpr std::uint64_t HeicYuvBytesPerPixel = 5;
constexpr std::uint64_t HeicRgbBytesPerPixel = 8;

// A thumbnail the file holds costs its own decode; else the whole picture is decoded.
std::uint64_t thumbnailCost(Bytes in, const PluginPictureInfo& info, int minWidth, int minHeight) {
    Context ctx;
    Handle primary;
    const bool opened = openPrimary(in, ctx, primary) == PLUGIN_OK;
    if (opened)
        if (const Handle thumb = fittingThumbnail(primary.get(), minWidth, minHeight))
            return std::uint64_t(area(thumb.get())) * HeicRgbBytesPerPixel;
    const int k = reductionFactor(info.width, info.height, minWidth, minHeight);
    if (avif::isAvif(in.data, in.size))
        return avif::thumbnailCost(in, k);
    const bool yuvWay = opened && k > 1 && !heif_image_handle_has_alpha_channel(primary.get()) &&
                        heif_image_handle_get_luma_bits_per_pixel(primary.get()) == 8;
    return std::uint64_t(info.width) * std::uint64_t(info.height) *
           (yuvWay ? HeicYuvBytesPerPixel : HeicRgbBytesPerPixel);
}

} // namespace

const Format ThisFormat = {"HEIF (HEIC through libheif, AVIF through libavif)",
                           "*.heic;*.heif;*.avif",
                           "HEIF",
                           supported,
                           info,
                           decode,
                           0,
                           false,
                           PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES,
                           thumbnail,
                           thumbnailCost};

} // namespace plugin
