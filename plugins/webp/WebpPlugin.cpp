// WebP files through libwebp: still pictures, and the first frame of an animation as the
// animation's canvas shows it. Delivered as 24-bit pictures; transparency stands on white.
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

// The canvas size: the picture's, or the animation's.
std::int32_t canvasSize(Bytes in, int& width, int& height) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(in.data, in.size, &features) != VP8_STATUS_OK)
        return PLUGIN_ERR_CORRUPT;
    width = features.width;
    height = features.height;
    if (!sizeAllowed(width, height))
        return PLUGIN_ERR_NO_MEMORY;
    return PLUGIN_OK;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    int w = 0, h = 0;
    if (const std::int32_t r = canvasSize(in, w, h); r != PLUGIN_OK)
        return r;
    describe(out, w, h, 24);
    return PLUGIN_OK;
}

struct AnimEnd {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    int w = 0, h = 0;
    if (const std::int32_t r = canvasSize(in, w, h); r != PLUGIN_OK)
        return r;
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
    if (int(anim.canvas_width) != w || int(anim.canvas_height) != h)
        return PLUGIN_ERR_CORRUPT;
    std::uint8_t* rgba = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &rgba, &timestamp) || rgba == nullptr)
        return PLUGIN_ERR_CORRUPT;
    if (!pic.create(w, h, 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    putRgbRows(pic, rgba, std::size_t(w) * 4, 4);
    return progress.rows(h, h) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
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
                           PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES};

} // namespace plugin
