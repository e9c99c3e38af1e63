// Camera raw files (DNG and the makers' own) through LibRaw: the picture developed with LibRaw's
// defaults and the camera's white balance, in sRGB with 8 bits, turned upright. Thumbnails use
// the preview the camera embedded where it is large enough, else a half-size development.
#include "JpegPreview.h"
#include "common/Plugin.h"

#include <libraw/libraw.h>
#include <memory>

namespace plugin {

namespace {

// TIFF-based raw files (DNG, CR2, NEF, ARW, ORF, RW2, PEF), CR3 (an ISO box file) and RAF.
bool supported(const std::uint8_t* h, std::size_t n) {
    if (n < 12)
        return false;
    const bool tiff = (h[0] == 'I' && h[1] == 'I') || (h[0] == 'M' && h[1] == 'M');
    const bool box = h[4] == 'f' && h[5] == 't' && h[6] == 'y' && h[7] == 'p' && h[8] == 'c' &&
                     h[9] == 'r' && h[10] == 'x';
    const bool fuji = n >= 16 && std::equal(h, h + 15, "FUJIFILMCCD-RAW");
    return tiff || box || fuji;
}

struct RawEnd {
    void operator()(LibRaw* r) const { delete r; }
};
using Raw = std::unique_ptr<LibRaw, RawEnd>;

struct ImageEnd {
    void operator()(libraw_processed_image_t* i) const { LibRaw::dcraw_clear_mem(i); }
};
using Developed = std::unique_ptr<libraw_processed_image_t, ImageEnd>;

// LibRaw's word on a damaged file goes to the result, not to the standard error.
void quiet(void*, const char*, const int) {}

// The file opened and parsed, ready to develop.
std::int32_t openRaw(Bytes in, Raw& raw) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    raw.reset(new (std::nothrow) LibRaw(LIBRAW_OPTIONS_NONE));
    if (!raw)
        return PLUGIN_ERR_NO_MEMORY;
    raw->set_dataerror_handler(quiet, nullptr);
    if (raw->open_buffer(const_cast<std::uint8_t*>(in.data), in.size) != LIBRAW_SUCCESS)
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    const libraw_image_sizes_t& s = raw->imgdata.sizes;
    return sizeAllowed(s.raw_width, s.raw_height) ? PLUGIN_OK : PLUGIN_ERR_NO_MEMORY;
}

// The size of the developed picture, upright (LibRaw exchanges the sides of a turned picture).
// Works the sizes out in place, which leaves the opened file fit for nothing else.
std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Raw raw;
    if (const std::int32_t r = openRaw(in, raw); r != PLUGIN_OK)
        return r;
    if (raw->adjust_sizes_info_only() != LIBRAW_SUCCESS)
        return PLUGIN_ERR_CORRUPT;
    const std::int32_t w = raw->imgdata.sizes.iwidth;
    const std::int32_t h = raw->imgdata.sizes.iheight;
    if (!sizeAllowed(w, h))
        return PLUGIN_ERR_NO_MEMORY;
    describe(out, w, h, 24);
    return PLUGIN_OK;
}

std::int32_t libraryError(int e) {
    return e == LIBRAW_UNSUFFICIENT_MEMORY || e == LIBRAW_MEMPOOL_OVERFLOW ? PLUGIN_ERR_NO_MEMORY
           : e == LIBRAW_FILE_UNSUPPORTED || e == LIBRAW_NOT_IMPLEMENTED   ? PLUGIN_ERR_UNSUPPORTED
                                                                           : PLUGIN_ERR_CORRUPT;
}

// Develops the opened file, at half size when asked.
std::int32_t develop(LibRaw& raw, bool half, Picture& pic) {
    libraw_output_params_t& p = raw.imgdata.params;
    p.use_camera_wb = 1;
    p.output_color = 1; // sRGB
    p.output_bps = 8;
    p.half_size = half ? 1 : 0;
    if (const int e = raw.unpack(); e != LIBRAW_SUCCESS)
        return libraryError(e);
    if (const int e = raw.dcraw_process(); e != LIBRAW_SUCCESS)
        return libraryError(e);
    int e = LIBRAW_SUCCESS;
    const Developed image(raw.dcraw_make_mem_image(&e));
    if (!image || e != LIBRAW_SUCCESS)
        return libraryError(e);
    if (image->type != LIBRAW_IMAGE_BITMAP || image->colors != 3 || image->bits != 8)
        return PLUGIN_ERR_UNSUPPORTED;
    if (!pic.create(image->width, image->height, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    putRgbRows(pic, image->data, std::size_t(image->width) * 3, 3);
    return PLUGIN_OK;
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    Raw raw;
    if (const std::int32_t r = openRaw(in, raw); r != PLUGIN_OK)
        return r;
    if (const std::int32_t r = develop(*raw, false, pic); r != PLUGIN_OK)
        return r;
    return progress.rows(pic.height(), pic.height()) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

// The picture turned as LibRaw's flip says (3: half a turn, 5: a quarter to the left, 6: a
// quarter to the right), as the developed picture is.
std::int32_t turn(Picture& pic, int flip) {
    if (flip != 3 && flip != 5 && flip != 6)
        return PLUGIN_OK;
    const std::int32_t w = pic.width(), h = pic.height();
    Picture out;
    if (!out.create(flip == 3 ? w : h, flip == 3 ? h : w, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* src = pic.row(y);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t tx = flip == 3 ? w - 1 - x : flip == 6 ? h - 1 - y : y;
            const std::int32_t ty = flip == 3 ? h - 1 - y : flip == 6 ? x : w - 1 - x;
            std::copy(src + 3 * x, src + 3 * x + 3, out.row(ty) + 3 * tx);
        }
    }
    pic = std::move(out);
    return PLUGIN_OK;
}

// The embedded JPEG preview, when it is at least minWidth x minHeight once upright and shows
// the whole picture (its sides in the picture's proportion).
bool usePreview(LibRaw& raw, std::int32_t w, std::int32_t h, int minWidth, int minHeight,
                Picture& pic) {
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return false;
    const libraw_thumbnail_t& t = raw.imgdata.thumbnail;
    if (t.tformat != LIBRAW_THUMBNAIL_JPEG || t.thumb == nullptr || t.tlength == 0)
        return false;
    const Bytes jpeg{reinterpret_cast<const std::uint8_t*>(t.thumb), t.tlength};
    int pw = 0, ph = 0;
    if (!jpegPreviewSize(jpeg, pw, ph))
        return false;
    const int flip = raw.imgdata.sizes.flip;
    if (flip & 4)
        std::swap(pw, ph);
    const bool whole =
        std::abs(std::int64_t(pw) * h - std::int64_t(ph) * w) <= std::int64_t(std::max(w, h)) * 2;
    if (!whole || pw < minWidth || ph < minHeight)
        return false;
    const int needW = flip & 4 ? minHeight : minWidth;
    const int needH = flip & 4 ? minWidth : minHeight;
    return decodeJpegPreview(jpeg, needW, needH, pic) == PLUGIN_OK && turn(pic, flip) == PLUGIN_OK;
}

std::int32_t thumbnail(Bytes in, int minWidth, int minHeight, PluginPictureInfo& out, Picture& pic,
                       Progress& progress) {
    if (const std::int32_t r = info(in, out); r != PLUGIN_OK)
        return r;
    const std::int32_t w = out.width, h = out.height;
    Raw raw;
    if (const std::int32_t r = openRaw(in, raw); r != PLUGIN_OK)
        return r;
    if (usePreview(*raw, w, h, minWidth, minHeight, pic))
        return PLUGIN_OK;
    const bool half = w / 2 >= minWidth && h / 2 >= minHeight;
    if (!progress.rows(0, h)) // the costly stage is to come
        return PLUGIN_ERR_ABORTED;
    return develop(*raw, half, pic);
}

} // namespace

const Format ThisFormat = {
    "Camera raw (DNG, CR2, CR3, NEF, ARW, ORF, RW2, RAF, PEF) through LibRaw",
    "*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*.pef",
    "Camera raw",
    supported,
    info,
    decode,
    0,
    true,
    PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES,
    thumbnail};

} // namespace plugin
