// JPEG XL files (bare code streams and the container) through libjxl: the first frame, turned
// upright by its orientation. Thumbnails of large pictures stop at the 1:8 stage of a progressive
// decode where the file has one. Delivered as 24-bit sRGB pictures; transparency (premultiplied
// or not) stands on white.
#include "common/DecodeThreads.h"
#include "common/Plugin.h"
#include "imglib/ColourProfile.h"

#include <cstring>
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>
#include <memory>
#include <vector>

namespace plugin {

namespace {

// The stage of a progressive decode that thumbnails stop at: 1:8, every block's average.
constexpr int EighthStep = 8;

struct DecoderEnd {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderEnd>;

struct RunnerEnd {
    void operator()(void* r) const { JxlThreadParallelRunnerDestroy(r); }
};
using Runner = std::unique_ptr<void, RunnerEnd>;

// libjxl's threads for one decode, from the decode's share of the cores; none beside the
// caller's own when that share is one.
class Threads {
public:
    Threads() {
        if (share_.share() > 1)
            runner_.reset(JxlThreadParallelRunnerCreate(nullptr, share_.share()));
    }
    void* runner() const { return runner_.get(); }

private:
    DecodeThreads share_;
    Runner runner_;
};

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

Decoder start(Bytes in, int events, void* runner) {
    Decoder d(JxlDecoderCreate(nullptr));
    if (!d || JxlDecoderSubscribeEvents(d.get(), events) != JXL_DEC_SUCCESS ||
        (runner != nullptr && JxlDecoderSetParallelRunner(d.get(), JxlThreadParallelRunner,
                                                          runner) != JXL_DEC_SUCCESS) ||
        JxlDecoderSetUnpremultiplyAlpha(d.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(d.get(), in.data, in.size) != JXL_DEC_SUCCESS)
        return nullptr;
    JxlDecoderCloseInput(d.get());
    return d;
}

// A decoder of the file for the events (on the runner's threads where one is given), run to its
// basic information; w and h are the picture's size once upright.
std::int32_t openDecoder(Bytes in, int events, Decoder& d, std::int64_t& w, std::int64_t& h,
                         void* runner = nullptr) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    d = start(in, events, runner);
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
    imglib::colour::Conversion colour; // of the decoded samples' profile to sRGB
};

void putPixels(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels) {
    const Sink& s = *static_cast<const Sink*>(opaque);
    const auto step = std::size_t(s.step);
    const auto width = std::size_t(s.pic->width());
    if (y % step != 0 || y / step >= std::size_t(s.pic->height()))
        return;
    const auto* src = static_cast<const std::uint8_t*>(pixels);
    std::uint8_t* row = s.pic->row(std::int32_t(y / step));
    // The pixels kept go through the conversion in batches of the callback's own: the decoder
    // calls it on several threads.
    constexpr std::size_t Batch = 256;
    std::uint8_t kept[4 * Batch];
    std::size_t i = (step - x % step) % step;
    while (i < count && (x + i) / step < width) {
        const std::size_t start = (x + i) / step;
        std::size_t n = 0;
        for (; n < Batch && i < count && (x + i) / step < width; ++n, i += step)
            std::memcpy(kept + 4 * n, src + 4 * i, 4);
        s.colour.convert(kept, n);
        putRgbRow(kept, 4, std::int32_t(n), row + 3 * start);
    }
}

// Asks libjxl for sRGB samples, which it gives for pictures coded in its own colour space; the
// samples of others are in the file's profile, converted to sRGB here. Grey pictures come as
// RGBA samples whose three colours are alike, so that a grey profile applies to each.
imglib::colour::Conversion colourOf(JxlDecoder* d) {
    JxlBasicInfo b;
    if (JxlDecoderGetBasicInfo(d, &b) != JXL_DEC_SUCCESS)
        return {};
    const bool grey = b.num_color_channels == 1;
    const auto layout = grey ? imglib::colour::Layout::MonoRgba : imglib::colour::Layout::Rgba;
    JxlColorEncoding srgb{};
    srgb.color_space = grey ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
    srgb.white_point = JXL_WHITE_POINT_D65;
    srgb.primaries = JXL_PRIMARIES_SRGB;
    srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
    srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
    JxlDecoderSetPreferredColorProfile(d, &srgb);
    // A gamma on sRGB's primaries, as files made from PNGs with gAMA have.
    JxlColorEncoding coded{};
    if (JxlDecoderGetColorAsEncodedProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &coded) ==
            JXL_DEC_SUCCESS &&
        (coded.color_space == JXL_COLOR_SPACE_GRAY ||
         (coded.color_space == JXL_COLOR_SPACE_RGB && coded.primaries == JXL_PRIMARIES_SRGB)) &&
        coded.white_point == JXL_WHITE_POINT_D65 &&
        coded.transfer_function == JXL_TRANSFER_FUNCTION_GAMMA && coded.gamma > 0)
        return imglib::colour::Conversion::fromGamma(1 / coded.gamma, nullptr, layout);
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0 || size > (std::size_t(1) << 24))
        return {};
    std::vector<std::uint8_t> icc(size);
    if (JxlDecoderGetColorAsICCProfile(d, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc.data(),
                                       size) != JXL_DEC_SUCCESS)
        return {};
    return imglib::colour::Conversion::fromIcc(icc, layout);
}

// Decodes the first frame into pic at 1:step (every step-th pixel of every step-th row): whole
// for step 1; for a larger step the decode ends early at the stage of that resolution, where the
// file has one. Progress is asked at each of libjxl's events.
std::int32_t decodeFrame(Bytes in, int step, Picture& pic, Progress& progress) {
    const int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE |
                       (step > 1 ? int(JXL_DEC_FRAME_PROGRESSION) : 0);
    const Threads threads;
    Decoder d;
    std::int64_t w = 0, h = 0;
    if (const std::int32_t r = openDecoder(in, events, d, w, h, threads.runner()); r != PLUGIN_OK)
        return r;
    if (!pic.create(std::int32_t((w + step - 1) / step), std::int32_t((h + step - 1) / step), 24,
                    0))
        return PLUGIN_ERR_NO_MEMORY;
    Sink sink{&pic, step, {}};
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        const JxlDecoderStatus event = JxlDecoderProcessInput(d.get());
        if (!progress.rows(0, pic.height()))
            return PLUGIN_ERR_ABORTED;
        switch (event) {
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
            sink.colour = colourOf(d.get());
            break;
        case JXL_DEC_FRAME:
            break;
        default:
            return PLUGIN_ERR_CORRUPT;
        }
    }
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    if (const std::int32_t r = decodeFrame(in, 1, pic, progress); r != PLUGIN_OK)
        return r;
    return progress.rows(pic.height(), pic.height()) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

std::int32_t thumbnail(Bytes in, int minWidth, int minHeight, PluginPictureInfo& out, Picture& pic,
                       Progress& progress) {
    if (const std::int32_t r = info(in, out); r != PLUGIN_OK)
        return r;
    // The 1:8 stage serves when it is at least as large as the thumbnail.
    const bool small = out.width / EighthStep >= minWidth && out.height / EighthStep >= minHeight;
    return decodeFrame(in, small ? EighthStep : 1, pic, progress);
}

// Memory beside the file's bytes, as measured with libjxl 0.7: about 15 bytes a pixel of the
// whole picture while it decodes, even when it stops at the 1:8 stage; a whole decode adds the
// 24-bit picture and its reduced copy.
std::uint64_t thumbnailCost(Bytes, const PluginPictureInfo& info, int minWidth, int minHeight) {
    const std::uint64_t w = std::uint64_t(info.width), h = std::uint64_t(info.height);
    const std::uint64_t decoder = 15 * w * h;
    if (info.width / EighthStep >= minWidth && info.height / EighthStep >= minHeight)
        return decoder + dibStride((w + 7) / 8, 24) * ((h + 7) / 8);
    return decoder + 2 * dibStride(w, 24) * h;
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
                           thumbnail,
                           thumbnailCost};

} // namespace plugin
