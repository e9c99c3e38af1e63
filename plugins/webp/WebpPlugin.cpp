// WebP files through libwebp: still pictures, and the first frame of an animation as the
// animation's canvas shows it. Delivered as 24-bit sRGB pictures; transparency stands on white.
// Thumbnails of still pictures are scaled by the decoder itself.
#include "common/Plugin.h"

#include <memory>
#include <webp/decode.h>
#include <webp/demux.h>

namespace plugin {

namespace {

bool supported(const std::uint8_t* h, std::size_t n) {
    return n >= 12 && h[0] == 'R' && h[1] == 'I' && h[2] == 'F' && h[3] == 'F' && h[8] == 'W' &&
           h[9] == 'E' && h[10] == 'B' && h[11] == 'P';
}

// The features of the file; width and height are the canvas's: the picture's, or the animation's.
std::int32_t featuresOf(Bytes in, WebPBitstreamFeatures& features) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    if (WebPGetFeatures(in.data, in.size, &features) != VP8_STATUS_OK)
        return PLUGIN_ERR_CORRUPT;
    if (!sizeAllowed(features.width, features.height))
        return PLUGIN_ERR_NO_MEMORY;
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    WebPBitstreamFeatures f;
    if (const std::int32_t r = featuresOf(in, f); r != PLUGIN_OK)
        return r;
    describe(out, f.width, f.height, 24);
    return PLUGIN_OK;
}

struct AnimEnd {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

std::int32_t firstFrame(Bytes in, const WebPBitstreamFeatures& f, Picture& pic) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return PLUGIN_ERR_UNSUPPORTED;
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const WebPData data{in.data, in.size};
    const std::unique_ptr<WebPAnimDecoder, AnimEnd> decoder(WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo anim;
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &anim))
        return PLUGIN_ERR_CORRUPT;
    if (int(anim.canvas_width) != f.width || int(anim.canvas_height) != f.height)
        return PLUGIN_ERR_CORRUPT;
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &rgba, &timestamp) || rgba == nullptr)
        return PLUGIN_ERR_CORRUPT;
    if (!pic.create(f.width, f.height, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    putRgbRows(pic, rgba, std::size_t(f.width) * 4, 4);
    return PLUGIN_OK;
}

struct BufferEnd {
    void operator()(WebPDecBuffer* b) const { WebPFreeDecBuffer(b); }
};

// A still picture decoded at width x height: its own size, or smaller, scaled by the decoder,
// straight into the bitmap's memory, bottom row first. Opaque pictures get the bitmap's rows;
// others rows of blue, green, red and alpha, laid on white in place after.
std::int32_t still(Bytes in, const WebPBitstreamFeatures& f, int width, int height, Picture& pic) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return PLUGIN_ERR_UNSUPPORTED;
    if (!(f.has_alpha ? pic.createForBgra(width, height) : pic.create(width, height, 24, 0)))
        return PLUGIN_ERR_NO_MEMORY;
    WebPDecoderOptions& options = config.options;
    options.use_threads = 0;
    options.use_scaling = width != f.width || height != f.height;
    options.scaled_width = width;
    options.scaled_height = height;
    options.flip = 1;
    WebPDecBuffer& out = config.output;
    const std::unique_ptr<WebPDecBuffer, BufferEnd> release(&out);
    out.colorspace = f.has_alpha ? MODE_BGRA : MODE_BGR;
    out.is_external_memory = 1;
    out.u.RGBA.rgba = pic.bits().data();
    out.u.RGBA.stride = f.has_alpha ? 4 * width : int(pic.stride());
    out.u.RGBA.size = pic.bits().size();
    switch (WebPDecode(in.data, in.size, &config)) {
    case VP8_STATUS_OK:
        break;
    case VP8_STATUS_OUT_OF_MEMORY:
        return PLUGIN_ERR_NO_MEMORY;
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return PLUGIN_ERR_UNSUPPORTED;
    default:
        return PLUGIN_ERR_CORRUPT;
    }
    if (f.has_alpha)
        pic.packBgra();
    return PLUGIN_OK;
}

// The conversion to sRGB of the file's ICC profile (its ICCP chunk).
imglib::colour::Conversion colourOf(Bytes in) {
    const WebPData data{in.data, in.size};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux)
        return {};
    imglib::colour::Conversion c;
    WebPChunkIterator chunk;
    if ((WebPDemuxGetI(demux, WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG) &&
        WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        c = imglib::colour::Conversion::fromIcc({chunk.chunk.bytes, chunk.chunk.size},
                                                imglib::colour::Layout::Bgr);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return c;
}

// A decode's picture in sRGB.
std::int32_t inSrgb(Bytes in, std::int32_t result, Picture& pic) {
    if (result == PLUGIN_OK)
        convertColours(pic, colourOf(in));
    return result;
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    WebPBitstreamFeatures f;
    if (const std::int32_t r = featuresOf(in, f); r != PLUGIN_OK)
        return r;
    const std::int32_t r = inSrgb(
        in, f.has_animation ? firstFrame(in, f, pic) : still(in, f, f.width, f.height, pic), pic);
    if (r != PLUGIN_OK)
        return r;
    return progress.rows(f.height, f.height) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

// A still picture comes from the decoder at the size the host would reduce it to; an animation's
// first frame is reduced by the host.
std::int32_t thumbnail(Bytes in, int minWidth, int minHeight, PluginPictureInfo& out, Picture& pic,
                       Progress&) {
    WebPBitstreamFeatures f;
    if (const std::int32_t r = featuresOf(in, f); r != PLUGIN_OK)
        return r;
    describe(out, f.width, f.height, 24);
    if (f.has_animation)
        return inSrgb(in, firstFrame(in, f, pic), pic);
    const int k = reductionFactor(f.width, f.height, minWidth, minHeight);
    return inSrgb(in, still(in, f, (f.width + k - 1) / k, (f.height + k - 1) / k, pic), pic);
}

// Memory beside the file's bytes, as measured: a lossy still holds the decoder's rows and the
// reduced picture (and the alpha plane whole); a lossless one its whole picture at four bytes a
// pixel, as does a still whose head does not tell which it is; an animation two canvases and its
// first frame.
std::uint64_t thumbnailCost(Bytes head, const PluginPictureInfo& info, int minWidth,
                            int minHeight) {
    const std::uint64_t w = std::uint64_t(info.width), h = std::uint64_t(info.height);
    const int k = reductionFactor(info.width, info.height, minWidth, minHeight);
    const std::uint64_t reduced = dibStride((w + k - 1) / k, 32) * ((h + k - 1) / k);
    const std::uint64_t animation = 11 * w * h + reduced;
    WebPBitstreamFeatures f;
    if (WebPGetFeatures(head.data, head.size, &f) != VP8_STATUS_OK || f.has_animation)
        return animation;
    const std::uint64_t rows = 64 * w;
    if (f.format == 1)
        return rows + (f.has_alpha ? w * h : 0) + 2 * reduced;
    return rows + 4 * w * h + 2 * reduced;
}

// The RIFF container tells its length: bytes after it are no part of the picture.
std::uint64_t neededBytes(Bytes head, const PluginPictureInfo&) {
    if (head.size < 8)
        return 0;
    Reader r(head, 4);
    return 8 + std::uint64_t(r.le32()) + 1; // and the pad byte of an odd length
}

} // namespace

const Format ThisFormat = {"WebP (still, first frame of an animation) through libwebp",
                           "*.webp",
                           "WebP",
                           supported,
                           info,
                           decode,
                           64,
                           false,
                           PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES,
                           thumbnail,
                           thumbnailCost,
                           neededBytes};

} // namespace plugin
