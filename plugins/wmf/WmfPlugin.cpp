// Windows metafiles through libwmf: the picture drawn at its own size (96 pixels per inch of
// its frame, smaller for a frame of more than 4 megapixels) on white, as 24-bit pictures. libwmf
// draws into a PNG in memory (its own picture could not be given back: it exports no way to free
// it). libwmf keeps state it does not document as safe across threads: one call at a time uses
// it, so the host may call the plug-in from any thread. Drawing has a time limit, and fonts are
// kept within the frame: a metafile of a few records must not take minutes.
#include "common/Plugin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <memory>
#include <mutex>
#include <png.h>

namespace plugin {

namespace {

constexpr double PixelsPerInch = 96;
// A frame larger than this at 96 pixels per inch (an A4 page is 0.9 megapixels) is drawn smaller,
// to this many pixels: metafile drawing is slow.
constexpr double MaxPixels = 4.0 * 1024 * 1024;
// A metafile still drawing after this long is given up.
constexpr auto DrawingLimit = std::chrono::seconds(5);

std::mutex& libraryInUse() {
    static std::mutex m;
    return m;
}

// A placeable metafile (with its frame) or a bare one (memory or disk kind, header of 9 words).
bool supported(const std::uint8_t* h, std::size_t n) {
    if (n >= 4 && h[0] == 0xD7 && h[1] == 0xCD && h[2] == 0xC6 && h[3] == 0x9A)
        return true;
    return n >= 6 && (h[0] == 1 || h[0] == 2) && h[1] == 0 && h[2] == 9 && h[3] == 0 &&
           (h[5] == 1 || h[5] == 3) && h[4] == 0;
}

struct ApiEnd {
    void operator()(wmfAPI* api) const { wmf_api_destroy(api); }
};
using Api = std::unique_ptr<wmfAPI, ApiEnd>;

// The frame of a placeable metafile in libwmf's device units (points, from the metafile's origin);
// false for a bare metafile, which has none.
bool placeableFrame(Bytes in, wmfD_Rect& frame) {
    Reader r(in);
    if (r.le32() != 0x9AC6CDD7)
        return false;
    r.skip(2);
    const auto left = std::int16_t(r.le16()), top = std::int16_t(r.le16());
    const auto right = std::int16_t(r.le16()), bottom = std::int16_t(r.le16());
    const std::uint16_t inch = r.le16();
    if (!r.ok() || inch == 0 || right <= left || bottom <= top)
        return false;
    const float scale = 72.0f / float(inch);
    frame.TL = {left * scale, top * scale};
    frame.BR = {right * scale, bottom * scale};
    return true;
}

// Whether the metafile header's counts fit the file: libwmf takes memory by them before it
// reads a record (the largest record, the object table).
bool countsFit(Bytes in) {
    const bool placeable = Reader(in).le32() == 0x9AC6CDD7;
    Reader r(in, placeable ? 22 : 0);
    r.skip(10); // type, header size, version, file size
    const std::uint64_t objects = r.le16();
    const std::uint64_t largestRecord = r.le32();
    return r.ok() && largestRecord * 2 <= in.size && objects * 6 <= in.size;
}

// The records after the metafile's header, each handed to `each` with its function and the
// offset and length of its parameters.
template <typename Each> void forEachRecord(Bytes in, Each each) {
    const bool placeable = Reader(in).le32() == 0x9AC6CDD7;
    std::size_t at = placeable ? 22 : 0;
    Reader header(in, at + 2);
    at += std::size_t(header.le16()) * 2;
    while (header.ok() && at + 6 <= in.size) {
        Reader r(in, at);
        const std::uint64_t bytes = std::uint64_t(r.le32()) * 2;
        const std::uint16_t function = r.le16();
        if (function == 0 || bytes < 6 || bytes > in.size - at)
            return;
        each(function, at + 6, std::size_t(bytes - 6));
        at += std::size_t(bytes);
    }
}

int s16(const std::uint8_t* p) {
    return std::int16_t(p[0] | p[1] << 8);
}

// The extent the metafile gives its drawing in its own units, its narrower side, by its frame
// and its window extents (the largest of them); 0 when it gives none.
int statedExtent(Bytes in) {
    int extent = 0;
    wmfD_Rect frame{};
    if (placeableFrame(in, frame)) {
        const std::uint8_t* f = in.data + 6;
        extent = std::min(s16(f + 4) - s16(f), s16(f + 6) - s16(f + 2));
    }
    forEachRecord(in, [&](std::uint16_t function, std::size_t at, std::size_t n) {
        if (function == 0x020C && n >= 4) // window extent: height, width
            extent = std::max(
                extent, std::min(std::abs(s16(in.data + at)), std::abs(s16(in.data + at + 2))));
    });
    return extent;
}

// Glyphs larger than twice the drawing's narrower side show nothing more than ones that large,
// but libwmf renders them whole: a font's height and width are brought down to that.
void boundFonts(std::vector<std::uint8_t>& file, int extent) {
    const int largest = std::clamp(2 * extent, 1, 32767);
    const auto bound = [&](std::uint8_t* p) {
        if (std::abs(s16(p)) <= largest)
            return;
        const auto bounded = std::uint16_t(s16(p) < 0 ? -largest : largest);
        p[0] = std::uint8_t(bounded);
        p[1] = std::uint8_t(bounded >> 8);
    };
    forEachRecord(Bytes{file.data(), file.size()},
                  [&](std::uint16_t function, std::size_t at, std::size_t n) {
                      if (function != 0x02FB || n < 4) // font: height, width
                          return;
                      std::uint8_t* height = file.data() + at;
                      std::uint8_t* width = height + 2;
                      bound(height);
                      bound(width);
                      // A height of 0 asks for the default size, which libwmf makes
                      // boundless: 12 units and the font's own width stand for it.
                      if (s16(height) == 0) {
                          height[0] = 12;
                          width[0] = width[1] = 0;
                      }
                  });
}

// libwmf asks after every record whether to go on.
int overTime(void* deadline, float) {
    return std::chrono::steady_clock::now() >
           *static_cast<std::chrono::steady_clock::time_point*>(deadline);
}

// The metafile read and measured: its frame (or the extent of its drawing, when it has none) and
// its size in pixels.
std::int32_t openScanned(Bytes in, Api& api, wmfD_Rect& frame, unsigned& w, unsigned& h) {
    if (!supported(in.data, in.size))
        return PLUGIN_ERR_UNKNOWN_FORMAT;
    // A placeable metafile's frame must be one: libwmf fails on an empty or inverted frame,
    // in ways that reach as far as a crash when it draws text.
    wmfD_Rect placed{};
    if (!countsFit(in) || (Reader(in).le32() == 0x9AC6CDD7 && !placeableFrame(in, placed)))
        return PLUGIN_ERR_CORRUPT;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* raw = nullptr;
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
        if (raw != nullptr)
            wmf_api_destroy(raw);
        return PLUGIN_ERR_NO_MEMORY;
    }
    api.reset(raw);
    if (wmf_mem_open(raw, const_cast<unsigned char*>(in.data), long(in.size)) != wmf_E_None ||
        wmf_scan(raw, 0, &frame) != wmf_E_None)
        return PLUGIN_ERR_CORRUPT;
    placeableFrame(in, frame);
    if (wmf_display_size(raw, &w, &h, PixelsPerInch, PixelsPerInch) != wmf_E_None)
        return PLUGIN_ERR_CORRUPT;
    if (double(w) * h > MaxPixels) {
        const double resolution = PixelsPerInch * std::sqrt(MaxPixels / (double(w) * h));
        if (wmf_display_size(raw, &w, &h, resolution, resolution) != wmf_E_None)
            return PLUGIN_ERR_CORRUPT;
    }
    if (w == 0 || h == 0)
        return PLUGIN_ERR_CORRUPT;
    return sizeAllowed(w, h) ? PLUGIN_OK : PLUGIN_ERR_NO_MEMORY;
}

std::int32_t info(Bytes in, PluginPictureInfo& out) {
    const std::lock_guard<std::mutex> lock(libraryInUse());
    Api api;
    wmfD_Rect frame{};
    unsigned w = 0, h = 0;
    if (const std::int32_t r = openScanned(in, api, frame, w, h); r != PLUGIN_OK)
        return r;
    describe(out, std::int32_t(w), std::int32_t(h), 24);
    return PLUGIN_OK;
}

// The length of the PNG libwmf wrote, found by walking its chunks to IEND.
std::size_t pngLength(const std::uint8_t* png) {
    std::size_t at = 8;
    for (;;) {
        const std::size_t length =
            std::size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        const bool end =
            png[at + 4] == 'I' && png[at + 5] == 'E' && png[at + 6] == 'N' && png[at + 7] == 'D';
        at += 12 + length;
        if (end)
            return at;
    }
}

std::int32_t decodePng(const std::uint8_t* png, std::size_t bytes, Picture& pic) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png, bytes))
        return PLUGIN_ERR_CORRUPT;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba;
    if (!pic.create(std::int32_t(image.width), std::int32_t(image.height), 24, 0)) {
        png_image_free(&image);
        return PLUGIN_ERR_NO_MEMORY;
    }
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return PLUGIN_ERR_CORRUPT;
    putRgbRows(pic, rgba.data(), std::size_t(image.width) * 4, 4);
    return PLUGIN_OK;
}

std::int32_t decode(Bytes in, Picture& pic, Progress& progress) {
    const std::lock_guard<std::mutex> lock(libraryInUse());
    std::vector<std::uint8_t> file(in.data, in.data + in.size);
    const int stated = statedExtent(in);
    if (stated > 0)
        boundFonts(file, stated);
    Api api;
    wmfD_Rect frame{};
    unsigned w = 0, h = 0;
    if (const std::int32_t r = openScanned({file.data(), file.size()}, api, frame, w, h);
        r != PLUGIN_OK)
        return r;
    if (stated == 0) // a bare metafile is measured in its own units
        boundFonts(file, int(std::min(32767.0f,
                                      std::min(frame.BR.x - frame.TL.x, frame.BR.y - frame.TL.y))));
    wmf_gd_t* device = WMF_GD_GetData(api.get());
    if ((device->flags & WMF_GD_SUPPORTS_PNG) == 0)
        return PLUGIN_ERR_UNSUPPORTED;
    device->type = wmf_gd_png;
    device->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;
    device->bbox = frame;
    device->width = w;
    device->height = h;
    auto deadline = std::chrono::steady_clock::now() + DrawingLimit;
    wmf_status_function(api.get(), &deadline, overTime);
    if (wmf_play(api.get(), 0, &frame) != wmf_E_None || device->memory == nullptr)
        return PLUGIN_ERR_CORRUPT;
    const auto* png = reinterpret_cast<const std::uint8_t*>(device->memory);
    if (const std::int32_t r = decodePng(png, pngLength(png), pic); r != PLUGIN_OK)
        return r;
    return progress.rows(h, h) ? PLUGIN_OK : PLUGIN_ERR_ABORTED;
}

} // namespace

const Format ThisFormat = {"Windows metafile through libwmf",
                           "*.wmf",
                           "WMF",
                           supported,
                           info,
                           decode,
                           0,
                           false,
                           PLUGIN_FLAG_THREAD_SAFE | PLUGIN_FLAG_INFO_DESCRIBES};

} // namespace plugin
