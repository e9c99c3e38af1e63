#include "tiff/RgbaPath.h"

#include "tiff/YCbCrCoefficients.h"

#include <algorithm>
#include <memory>

namespace plugin::tiff {

namespace {

struct ImageEnd {
    void operator()(TIFFRGBAImage* img) const { TIFFRGBAImageEnd(img); }
};

// Rows decoded at a time: whole strips or tiles, so that none is decoded twice; thin strips
// several at a time.
std::uint32_t bandRows(TIFF* t, std::uint32_t height) {
    std::uint32_t rows = 0;
    if (TIFFIsTiled(t))
        TIFFGetField(t, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0 || rows >= height)
        return height;
    const std::uint64_t band = std::uint64_t(rows) * ((63 + rows) / rows);
    return std::uint32_t(std::min<std::uint64_t>(band, height));
}

// Colours with premultiplied transparency, laid on white.
void putRow(const std::uint32_t* src, std::uint32_t width, std::uint8_t* dst) {
    for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
        const std::uint32_t p = src[x];
        const std::uint32_t under = 255 - TIFFGetA(p);
        dst[0] = std::uint8_t(std::min<std::uint32_t>(TIFFGetB(p) + under, 255));
        dst[1] = std::uint8_t(std::min<std::uint32_t>(TIFFGetG(p) + under, 255));
        dst[2] = std::uint8_t(std::min<std::uint32_t>(TIFFGetR(p) + under, 255));
    }
}

} // namespace

std::int32_t readRgba(TIFF* t, std::uint32_t w, std::uint32_t h, UprightRows& out,
                      Progress& progress) {
    char message[1024];
    TIFFRGBAImage img{};
    // Asked before Begin, which makes JPEG strips of YCbCr look like RGB ones.
    const std::optional<YCbCrCoefficients> coefficients = YCbCrCoefficients::of(t);
    if (!TIFFRGBAImageOK(t, message) || !TIFFRGBAImageBegin(&img, t, 1, message))
        return PLUGIN_ERR_UNSUPPORTED;
    const std::unique_ptr<TIFFRGBAImage, ImageEnd> end(&img);
    // The rows as stored: UprightRows turns them, including the quarter turns libtiff leaves.
    img.orientation = ORIENTATION_TOPLEFT;
    img.req_orientation = ORIENTATION_TOPLEFT;
    const std::uint32_t band = bandRows(t, h);
    if (std::uint64_t(w) * band * 4 > std::uint64_t(MaxLibraryAlloc))
        return PLUGIN_ERR_NO_MEMORY;
    std::vector<std::uint32_t> raster(std::size_t(w) * band);
    for (std::uint32_t top = 0; top < h; top += band) {
        const std::uint32_t rows = std::min(band, h - top);
        img.row_offset = int(top);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), w, rows))
            return PLUGIN_ERR_CORRUPT;
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::uint32_t* row = raster.data() + std::size_t(r) * w;
            if (coefficients)
                coefficients->convert(row, w);
            putRow(row, w, out.row(top + r));
            out.done(top + r);
        }
        if (!progress.rows(top + rows, h))
            return PLUGIN_ERR_ABORTED;
    }
    return PLUGIN_OK;
}

} // namespace plugin::tiff
