// The reduction to 8 bits per pixel: libimagequant for true-colour images.
#include "imglib/Codecs.h"

#include <cstring>
#include <libimagequant.h>

namespace imglib::detail {
namespace {

// Keeps the picture exact: the colour table is copied in its order and the packed indexes are
// spread to one byte per pixel, so an index still names the same colour.
void widenPalette(const PackedDib& in, PackedDib& out) {
    std::memcpy(out.colours(), in.colours(), 4 * std::size_t(in.colourCount()));
    for (int y = 0; y < in.height(); ++y) {
        const std::uint8_t* src = in.rowFromTop(y);
        std::uint8_t* dst = out.rowFromTop(y);
        for (int x = 0; x < in.width(); ++x)
            dst[x] = std::uint8_t(paletteIndex(src, x, in.bitCount()));
    }
}

// Owns the quantiser's objects of one reduction.
struct Quantiser {
    liq_attr* attr = liq_attr_create();
    liq_image* image = nullptr;
    liq_result* result = nullptr;

    Quantiser() = default;
    Quantiser(const Quantiser&) = delete;
    Quantiser& operator=(const Quantiser&) = delete;
    ~Quantiser() {
        if (result)
            liq_result_destroy(result);
        if (image)
            liq_image_destroy(image);
        if (attr)
            liq_attr_destroy(attr);
    }
};

Status quantise(const PackedDib& in, PackedDib& out) {
    const int w = in.width();
    const int h = in.height();
    // liq_image_create_rgba refers to these pixels without copying them. Being declared before q,
    // the vector is destroyed after the image that uses it.
    std::vector<liq_color> rgba(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = in.rowFromTop(y);
        liq_color* dst = rgba.data() + std::size_t(y) * std::size_t(w);
        // Three source bytes per pixel in blue, green, red order become opaque RGBA.
        for (int x = 0; x < w; ++x)
            dst[x] = liq_color{src[3 * x + 2], src[3 * x + 1], src[3 * x], 255};
    }
    Quantiser q;
    if (!q.attr)
        return ErrTooLarge;
    q.image = liq_image_create_rgba(q.attr, rgba.data(), w, h, 0);
    if (!q.image || liq_image_quantize(q.image, q.attr, &q.result) != LIQ_OK)
        return ErrTooLarge;
    liq_set_dithering_level(q.result, 1.0f);
    // libimagequant writes through row pointers, which lets it follow the row order and stride of
    // out.
    std::vector<unsigned char*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[std::size_t(y)] = out.rowFromTop(y);
    if (liq_write_remapped_image_rows(q.result, q.image, rows.data()) != LIQ_OK)
        return ErrTooLarge;
    // Fetched after remapping, because remapping can still refine the palette.
    const liq_palette* palette = liq_get_palette(q.result);
    for (unsigned i = 0; i < palette->count && i < 256; ++i)
        out.setColour(int(i), palette->entries[i].r, palette->entries[i].g, palette->entries[i].b);
    return 0;
}

} // namespace

Status reduceTo8Bit(const PackedDib& in, const Limits& limits, PackedDib& out) {
    if (Status s = out.create(in.width(), in.height(), 8, limits))
        return s;
    const platform::BitmapInfoHeader h = in.header();
    out.setResolution(h.biXPelsPerMeter, h.biYPelsPerMeter);
    // Up to 8 bits the colours already fit a table of 256, so nothing is lost; deeper pictures go
    // through the quantiser, which reads them as 3 bytes per pixel.
    if (in.bitCount() <= 8) {
        widenPalette(in, out);
        return 0;
    }
    return quantise(in, out);
}

} // namespace imglib::detail
