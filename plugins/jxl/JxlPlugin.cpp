// JPEG XL files (bare code streams and the container) through libjxl: the first frame, turned
// upright by its orientation. Thumbnails of large pictures stop at the 1:8 stage of a progressive
// decode where the file has one. Delivered as 24-bit pictures; transparency stands on white.
#include "common/Plugin.h"

#include <jxl/decode.h>
#include <memory>

namespace plugin {

namespace {

struct DecoderEnd {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderEnd>;

bool supported(const std::uint8_t* h, std::size_t n) {
    const JxlSignature s = JxlSignatureCheck(h, n);
    return s == JXL_SIG_CODESTREAM || s == JXL_SIG_CONTAINER;
}

// Width and height as delivered: after the orientation, which may exchange them.
void uprightSize(const JxlBasicInfo& b, std::int64_t& w, std::int64_t& h) {
    const bool turned = b.orientation >= JXL_ORIENT_TRANSPOSE;
    w = turned ? b.ysize : b.xsize;
    h = turned ? b.xsize : b.ysize;
}

Decoder start(Bytes in, int events) {
    Decoder d(JxlDecoderCreate(nullptr));
    if (!d || JxlDecoderSubscribeEvents(d.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d.get(), in.data, in.size) != JXL_DEC_SUCCESS)
        return nullptr;
    JxlDecoderCloseInput(d.get());
    return d;
}

// A decoder of the file for the events, run to its basic information; w and h are the picture's
// size once upright.
std::int32_t openDecoder(Bytes in, int events, Decoder& d, std::int64_t& w, std::int64_t& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    d = start(in, events);
    if (!d)
        return PLUGIN_ERR_NO_MEMORY;
    for (;;) {
        const JxlDecoderStatus s = JxlDecoderProcessInput(d.get());
        if (s == JXL_DEC_BASIC_INFO)
            break;
        if (s != JXL_DEC_COLOR_ENCODING)
            return PLUGIN_ERR_CORRUPT;
    }
    JxlBasicInfo b;
    if (JxlDecoderGetBasicInfo(d.get(), &b) != JXL_DEC_SUCCESS)
        return PLUGIN_ERR_CORRUPT;
    uprightSize(b, w, h);
    return sizeAllowed(w, h) ? PLUGIN_OK : PLUGIN_ERR_NO_MEMORY;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    Decoder d;
    std::int64_t w = 0, h = 0;
    if (const std::int32_t r = openDecoder(in, JXL_DEC_BASIC_INFO, d, w, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(w), std::int32_t(h), 24);
    return PLUGIN_OK;
}

// Where the decoder's rows go: every step-th pixel of every step-th row of the picture.
struct Sink {
    Picture* pic = nullptr;
    int step = 1;
};

void putPixels(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels) {
    const Sink& s = *static_cast<const Sink*>(opaque);
    if (y % std::size_t(s.step) != 0 || y / s.step >= std::size_t(s.pic->height()))
        return;
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    std::uint8_t* row = s.pic->row(std::int32_t(y / s.step));
    for (std::size_t i = (s.step - x % s.step) % s.step; i < count; i += s.step) {
        const std::size_t column = (x + i) / s.step;
        if (column < std::size_t(s.pic->width()))
            putRgbRow(src + 4 * i, 4, 1, row + 3 * column);
    }
}

// Decodes the first frame into pic at 1:step (every step-th pixel of every step-th row): whole
// for step 1; for a larger step the decode ends early at the stage of that resolution, where the
// file has one.
std::int32_t decodeFrame(Bytes in, int step, Picture& pic) {
    const int events =
        JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE | (step > 1 ? int(JXL_DEC_FRAME_PROGRESSION) : 0);
    Decoder d;
    std::int64_t w = 0, h = 0;
    if (const std::int32_t r = openDecoder(in, events, d, w, h); r != PLUGIN_OK)
        return r;
    if (!pic.create(std::int32_t((w + step - 1) / step), std::int32_t((h + step - 1) / step), 24,
                    0))
        return PLUGIN_ERR_NO_MEMORY;
    Sink sink{&pic, step};
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        switch (JxlDecoderProcessInput(d.get())) {
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            if (JxlDecoderSetImageOutCallback(d.get(), &format, putPixels, &sink) !=
                JXL_DEC_SUCCESS)
                return PLUGIN_ERR_UNSUPPORTED;
            break;
        case JXL_DEC_FRAME_PROGRESSION:
            if (JxlDecoderGetIntendedDownsamplingRatio(d.get()) <= std::size_t(step) &&
                JxlDecoderFlushImage(d.get()) == JXL_DEC_SUCCESS)
                return PLUGIN_OK;
            break;
        case JXL_DEC_FULL_IMAGE:
            return PLUGIN_OK;
        case JXL_DEC_COLOR_ENCODING:
        case JXL_DEC_FRAME:
            break;
        default:
            return PLUGIN_ERR_CORRUPT;
        }
    }
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    if (const std::int32_t r = decodeFrame(in, 1, pic); r != PLUGIN_OK)
        return r;
    return progress.rows(pic.height(), pic.height()) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

std::int32_t thumbnail(Bytes in, int minWidth, int minHeight, PluginPictureInfo& out,
                       Picture& pic) {
    if (const std::int32_t r = info(in, out); r != PLUGIN_OK)
        return r;
    // The 1:8 stage serves when it is at least as large as the thumbnail.
    constexpr int Step = 8;
    const bool small = out.width / Step >= minWidth && out.height / Step >= minHeight;
    return decodeFrame(in, small ? Step : 1, pic);
}

} // namespace

const Format ThisFormat = {"JPEG XL through libjxl",
                           "*.jxl",
                           "JPEG XL",
                           supported,
                           info,
                           decode,
                           0,
                           false,
                           PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES,
                           thumbnail};

} // namespace plugin
