// PNG through libpng. Errors leave through longjmp: the functions that arm setjmp hold no
// objects with destructors; buffers are made by their callers between the phases.
#include "imglib/Codecs.h"
#include "imglib/ColourProfile.h"
#include "imglib/PngSupport.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>

namespace imglib::detail {
namespace {

// How the file's pixels become the bitmap's.
enum class Layout {
    Direct,    // rows land in the bitmap as libpng gives them
    TwoToFour, // 2-bit palette indexes widened to 4 bits
    GreyAlpha, // grey and alpha composited onto white
    BgrAlpha,  // blue, green, red and alpha composited onto white
};

// The state of one decode, handed through readInfo, startRows and readRows in that order. It lives
// in the frame of decodePng or pngHeader, so what a phase has stored is still there after libpng
// jumps out of it.
struct DecodeJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    const Limits* limits = nullptr;
    // Filled by the first phase.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int bitCount = 0;
    Layout layout = Layout::Direct;
    bool interlaced = false;
    // Size of a row as libpng delivers it after its transformations; startRows sets it.
    std::size_t fileRowBytes = 0;
    platform::BitmapInfo description{};
    colour::Conversion colour; // of the pixel rows (a palette's colours are converted at once)
    Status status = 0;
    // Set for the second phase.
    PackedDib* out = nullptr;
    // Stays null when there is nothing to convert or the picture is interlaced.
    colour::RowPipeline* colourRows = nullptr;
    std::uint8_t* staging = nullptr; // one row, or the whole image when interlaced
    png_bytep* rows = nullptr;       // the whole image's rows when interlaced
};

std::int32_t pelsPerMeter(png_structp png, png_infop info, bool horizontal) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Without the metre as its unit, pHYs gives only the pixels' aspect ratio, so it counts as no
    // resolution (0), as does a value that an int32 cannot hold.
    if (!png_get_pHYs(png, info, &x, &y, &unit) || unit != PNG_RESOLUTION_METER)
        return 0;
    const png_uint_32 v = horizontal ? x : y;
    return v > 0x7FFFFFFF ? 0 : std::int32_t(v);
}

std::uint8_t onWhite(unsigned v, unsigned alpha) {
    // Adding 127 rounds to the nearest value: v 100 at alpha 128 is (12800 + 32385 + 127) / 255 =
    // 177. Alpha 255 gives back v, and alpha 0 gives 255.
    return std::uint8_t((v * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Palette entries with a tRNS alpha are laid on white in the colour table itself.
void choosePalette(DecodeJob& job, int depth) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(job.png, job.info, &palette, &count);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (!png_get_tRNS(job.png, job.info, &alpha, &alphas, nullptr))
        alphas = 0;
    // PackedDib takes no 2-bit rows, so these indexes are stored in 4 bits; convertRow widens
    // them.
    job.bitCount = depth == 2 ? 4 : depth;
    if (depth == 2)
        job.layout = Layout::TwoToFour;
    for (int i = 0; i < count && i < 256; ++i) {
        // tRNS may be shorter than the palette; the entries past its end are opaque.
        const unsigned a = i < alphas ? alpha[i] : 255;
        job.description.bmiColors[i] =
            platform::RgbQuad{onWhite(palette[i].blue, a), onWhite(palette[i].green, a),
                              onWhite(palette[i].red, a), 0};
    }
}

// A 1-bit grey picture's transparent grey (tRNS) becomes white in its colour table.
void greyKeyOnWhite(DecodeJob& job) {
    png_color_16p key = nullptr;
    // At 1 bit the grey value is also the table index, so one changed entry repaints every pixel
    // of that grey. A key above 1 matches no pixel.
    if (png_get_tRNS(job.png, job.info, nullptr, nullptr, &key) && key != nullptr && key->gray <= 1)
        job.description.bmiColors[key->gray] = platform::RgbQuad{255, 255, 255, 0};
}

void greyRamp(platform::BitmapInfo& d, int bitCount) {
    const int last = (1 << bitCount) - 1;
    for (int i = 0; i <= last; ++i) {
        const auto v = std::uint8_t(i * 255 / last);
        d.bmiColors[i] = platform::RgbQuad{v, v, v, 0};
    }
}

// The conversion the file's colour chunks ask for, most telling first: cICP, iCCP, then gAMA
// with cHRM unless an sRGB chunk says the samples are sRGB already.
colour::Conversion fileColour(const DecodeJob& job, colour::Layout layout) {
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(job.png, job.info, &chunks);
    // The four bytes are primaries, transfer, matrix and range. Only RGB samples (matrix 0) in
    // full range (1) are taken from here; anything else falls through to the chunks below.
    for (int i = 0; i < count; ++i)
        if (std::memcmp(chunks[i].name, "cICP", 4) == 0 && chunks[i].size == 4 &&
            chunks[i].data[2] == 0 && chunks[i].data[3] == 1)
            return colour::Conversion::fromCodePoints(chunks[i].data[0], chunks[i].data[1], layout);
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 bytes = 0;
    if (png_get_iCCP(job.png, job.info, &name, &compression, &profile, &bytes))
        return colour::Conversion::fromIcc({profile, bytes}, layout);
    int intent = 0;
    double gamma = 0;
    // The empty conversion tests false, which tells chooseColour's grey loop and readImage that
    // there is nothing to convert. Refusing a gamma of 0 also keeps the division below valid.
    if (png_get_sRGB(job.png, job.info, &intent) || !png_get_gAMA(job.png, job.info, &gamma) ||
        gamma <= 0)
        return {};
    colour::Conversion::Chromaticities c{};
    const bool primaries =
        png_get_cHRM(job.png, job.info, &c.white[0], &c.white[1], &c.red[0], &c.red[1], &c.green[0],
                     &c.green[1], &c.blue[0], &c.blue[1]) != 0;
    // gAMA stores the encoding exponent and its inverse is passed on: 0.45455 becomes about 2.2.
    return colour::Conversion::fromGamma(1 / gamma, primaries ? &c : nullptr, layout);
}

// Colour tables are converted here; rows of 8-bit grey and 24-bit colour as they are read.
void chooseColour(DecodeJob& job, int type) {
    platform::RgbQuad* table = job.description.bmiColors;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // The table is passed as 256 four-byte pixels beginning at the first blue byte. Its
        // colours already lie on white, so compositing comes before conversion here, as it does
        // for rows.
        fileColour(job, colour::Layout::Bgrx).convert(&table[0].rgbBlue, 256);
    } else if (job.bitCount < 8) {
        const colour::Conversion c = fileColour(job, colour::Layout::Grey);
        for (int i = 0; c && i < (1 << job.bitCount); ++i) {
            // One component is enough, since greyRamp and greyKeyOnWhite write three equal ones.
            std::uint8_t v = table[i].rgbBlue;
            c.convert(&v, 1);
            table[i] = platform::RgbQuad{v, v, v, 0};
        }
    } else {
        // An 8-bit grey picture keeps the plain ramp in its table; converting both table and rows
        // would apply the change twice.
        job.colour =
            fileColour(job, job.bitCount == 8 ? colour::Layout::Grey : colour::Layout::Bgr);
    }
}

// Phase one: the header, the transformations and the layout.
bool readInfo(DecodeJob& job) {
    // An error in any libpng call below returns here a second time. job.status is then still 0,
    // which readDescription reports as ErrBadData.
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_init_io(job.png, job.file);
    static const png_byte cicp[] = "cICP"; // libpng does not know it yet
    // Has to come before png_read_info, which would otherwise drop the chunk that fileColour looks
    // for.
    png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_ALWAYS, cicp, 1);
    // Our own limits decide, so that a huge header reads as too large rather than as corrupt.
    png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(job.png, job.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0, interlace = 0;
    png_get_IHDR(job.png, job.info, &w, &h, &depth, &type, &interlace, nullptr, nullptr);
    job.width = w;
    job.height = h;
    // The code is kept in job.status so that a refused size can be told from a libpng error, as
    // both return false.
    if ((job.status = checkSize(w, h, *job.limits)))
        return false;
    if (depth == 16)
        png_set_scale_16(job.png);
    // Palette and 1-bit grey pictures show their transparency through the colour table. For the
    // others libpng turns tRNS into an alpha channel, which convertRow composites away.
    const bool keyed = type != PNG_COLOR_TYPE_PALETTE &&
                       !(type == PNG_COLOR_TYPE_GRAY && depth == 1) &&
                       png_get_valid(job.png, job.info, PNG_INFO_tRNS);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        choosePalette(job, depth);
    } else if (type == PNG_COLOR_TYPE_GRAY && depth == 1) {
        job.bitCount = 1;
    } else if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        // Scales 2-bit and 4-bit greys to the full range, so a 4-bit 5 becomes 85 and fits the
        // 256-entry ramp.
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(job.png);
        job.bitCount = 8;
        if (type == PNG_COLOR_TYPE_GRAY_ALPHA || keyed) {
            png_set_tRNS_to_alpha(job.png); // a transparent grey (tRNS) as alpha
            job.layout = Layout::GreyAlpha;
        }
    } else {
        png_set_bgr(job.png);
        job.bitCount = 24;
        if (type == PNG_COLOR_TYPE_RGB_ALPHA || keyed) {
            png_set_tRNS_to_alpha(job.png); // a transparent colour (tRNS) as alpha
            job.layout = Layout::BgrAlpha;
        }
    }
    // The ramp writes the whole table, so the transparent grey can be laid in only after it;
    // chooseColour below then converts the finished table.
    if (job.bitCount <= 8 && type != PNG_COLOR_TYPE_PALETTE)
        greyRamp(job.description, job.bitCount);
    if (job.bitCount == 1 && type == PNG_COLOR_TYPE_GRAY)
        greyKeyOnWhite(job);
    job.interlaced = interlace != PNG_INTERLACE_NONE;
    // Lets libpng merge the passes into full-width rows; it must be asked for before startRows.
    if (job.interlaced)
        png_set_interlace_handling(job.png);
    chooseColour(job, type);
    return true;
}

// libpng takes its row buffers here, so a header query never comes this far and a decode only
// once the size passed the limits.
bool startRows(DecodeJob& job) {
    // Armed anew, because the frame of readInfo that armed it before is gone and a jump into it
    // would be undefined.
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    // Brings the transformations of readInfo into effect, so that the row size read next is that
    // of the delivered rows: 10 pixels with layout BgrAlpha take 40 bytes.
    png_read_update_info(job.png, job.info);
    job.fileRowBytes = png_get_rowbytes(job.png, job.info);
    return true;
}

void convertRow(const DecodeJob& job, const std::uint8_t* src, std::uint8_t* dst) {
    const std::uint32_t w = job.width;
    switch (job.layout) {
    case Layout::TwoToFour:
        for (std::uint32_t x = 0; x < w; ++x) {
            // Four indexes share a byte, the leftmost in the top bits: 0x1B holds 0, 1, 2, 3 and
            // becomes 0x01, 0x23. An even pixel overwrites the target byte and the odd one after
            // it fills the low half, so x has to run upwards.
            const int v = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3;
            dst[x >> 1] = std::uint8_t((x & 1) ? (dst[x >> 1] | v) : (v << 4));
        }
        break;
    case Layout::GreyAlpha:
        for (std::uint32_t x = 0; x < w; ++x) {
            // Rounded as in onWhite: grey 0 at alpha 128 becomes 127.
            const int a = src[2 * x + 1];
            dst[x] = std::uint8_t((src[2 * x] * a + 255 * (255 - a) + 127) / 255);
        }
        break;
    case Layout::BgrAlpha:
        for (std::uint32_t x = 0; x < w; ++x) {
            // Alpha is the fourth byte and is not stored; the other three are already in the
            // bitmap's order through png_set_bgr.
            const int a = src[4 * x + 3];
            for (int i = 0; i < 3; ++i)
                dst[3 * x + i] = std::uint8_t((src[4 * x + i] * a + 255 * (255 - a) + 127) / 255);
        }
        break;
    case Layout::Direct:
        std::memcpy(dst, src, job.fileRowBytes);
        break;
    }
}

// After each row libpng reads: a stop asked leaves the read through libpng's error path.
void stopAfterRow(png_structp png, png_uint_32, int) {
    // The error ends in the setjmp of readRows, so a stopped decode comes back from readImage as
    // ErrBadData, like a damaged file.
    if (stopAsked())
        png_error(png, "stopped");
}

// Phase two: the pixels.
bool readRows(DecodeJob& job) {
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_set_read_status_fn(job.png, stopAfterRow);
    PackedDib& dib = *job.out;
    if (job.interlaced) {
        // Interlaced passes come back to the same rows, and the image is final only after the last
        // one, so compositing and colour conversion wait until all are read.
        png_read_image(job.png, job.rows);
        // Rows with layout Direct need no copy: job.rows points into the bitmap itself.
        for (std::uint32_t y = 0; job.layout != Layout::Direct && y < job.height; ++y)
            convertRow(job, job.rows[y], dib.rowFromTop(int(y)));
        job.colour.convertRows(dib.bits(), std::ptrdiff_t(dib.rowBytes()), dib.height(),
                               dib.width());
        return true;
    }
    for (std::uint32_t y = 0; y < job.height; ++y) {
        // libpng delivers the top row first, and the bitmap stores it last.
        std::uint8_t* target = dib.rowFromTop(int(y));
        const bool direct = job.layout == Layout::Direct;
        png_read_row(job.png, direct ? target : job.staging, nullptr);
        if (!direct)
            convertRow(job, job.staging, target);
        // The row must already be composited when it is added; blending with white after the
        // colour conversion would give other colours.
        if (job.colourRows)
            job.colourRows->add(target);
    }
    return true;
}

// Owns the libpng structures of one read.
class Reader {
public:
    // If either structure cannot be made, info stays null and ok() returns false.
    explicit Reader(DecodeJob& job) : job_(job) {
        job.png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png::fail, png::ignoreWarning);
        if (job.png)
            job.info = png_create_info_struct(job.png);
    }
    // Works on the pointers in the job, so the job has to outlive the reader; both callers declare
    // it first.
    ~Reader() { png_destroy_read_struct(&job_.png, job_.info ? &job_.info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool ok() const { return job_.info != nullptr; }

private:
    DecodeJob& job_;
};

Status readDescription(DecodeJob& job, const Limits& limits) {
    job.limits = &limits;
    if (!readInfo(job))
        return job.status ? job.status : ErrBadData;
    // Fills only the header part, so the colours readInfo has put in the table stay.
    describe(std::int32_t(job.width), std::int32_t(job.height), job.bitCount, job.description);
    job.description.bmiHeader.biXPelsPerMeter = pelsPerMeter(job.png, job.info, true);
    job.description.bmiHeader.biYPelsPerMeter = pelsPerMeter(job.png, job.info, false);
    return 0;
}

// Takes a job that readDescription has filled. The buffers live here and not in readRows because
// longjmp runs no destructors: a jump ends inside readRows, and they are freed on the normal
// return from this function.
Status readImage(DecodeJob& job, PackedDib& out) {
    if (!startRows(job))
        return ErrBadData;
    if (Status s = out.create(job.width, job.height, job.bitCount, *job.limits))
        return s;
    const platform::BitmapInfoHeader& h = job.description.bmiHeader;
    out.setResolution(h.biXPelsPerMeter, h.biYPelsPerMeter);
    // The bitmap's own depth sets the amount: 64 bytes for 16 colours, nothing at 24 bits.
    std::memcpy(out.colours(), job.description.bmiColors, 4 * std::size_t(out.colourCount()));
    job.out = &out;
    std::vector<std::uint8_t> staging;
    std::vector<png_bytep> rows;
    try {
        if (job.interlaced) {
            // Every row has to be kept until the last pass, so an interlaced picture that needs
            // converting is staged whole; one with layout Direct builds up in the bitmap.
            staging.resize(job.layout == Layout::Direct ? 0 : job.fileRowBytes * job.height);
            rows.resize(job.height);
            for (std::uint32_t y = 0; y < job.height; ++y)
                rows[y] = job.layout == Layout::Direct ? out.rowFromTop(int(y))
                                                       : staging.data() + y * job.fileRowBytes;
        } else {
            staging.resize(job.fileRowBytes);
        }
    } catch (const std::bad_alloc&) {
        return ErrTooLarge;
    }
    job.staging = staging.data();
    job.rows = rows.data();
    std::unique_ptr<colour::RowPipeline> colourRows;
    // Interlaced pictures are converted in one go at the end of readRows instead.
    if (job.colour && !job.interlaced) {
        try {
            colourRows =
                std::make_unique<colour::RowPipeline>(job.colour, out.width(), out.height());
        } catch (const std::bad_alloc&) {
            return ErrTooLarge;
        }
        job.colourRows = colourRows.get();
    }
    return readRows(job) ? 0 : ErrBadData;
}

struct EncodeJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const PackedDib* dib = nullptr;
    bool interlace = false;
    png_bytep* rows = nullptr;
    Bytes* out = nullptr;
};

// Returns false when any libpng call fails, including an append to the output that runs out of
// memory.
bool runEncode(EncodeJob& job) {
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    const PackedDib& dib = *job.dib;
    png_set_write_fn(job.png, job.out, png::appendBytes, nullptr);
    // Bitmaps of up to 8 bits are written with their colour table, grey ones too, so the stored
    // indexes go out unchanged.
    const bool palette = dib.bitCount() <= 8;
    png_set_IHDR(job.png, job.info, png_uint_32(dib.width()), png_uint_32(dib.height()),
                 palette ? dib.bitCount() : 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
                 job.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_color colours[256];
        for (int i = 0; i < dib.colourCount(); ++i)
            colours[i] = png_color{dib.colours()[i].rgbRed, dib.colours()[i].rgbGreen,
                                   dib.colours()[i].rgbBlue};
        png_set_PLTE(job.png, job.info, colours, dib.colourCount());
    }
    const platform::BitmapInfoHeader h = dib.header();
    // A resolution that is zero or negative in either direction is left out of the file.
    if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0)
        png_set_pHYs(job.png, job.info, png_uint_32(h.biXPelsPerMeter),
                     png_uint_32(h.biYPelsPerMeter), PNG_RESOLUTION_METER);
    png_write_info(job.png, job.info);
    // The rows hold blue first and PNG wants red first; libpng swaps them while writing.
    if (!palette)
        png_set_bgr(job.png);
    // Takes all rows at once because interlacing goes through the image several times.
    png_write_image(job.png, job.rows);
    png_write_end(job.png, nullptr);
    return true;
}

} // namespace

// The declaration order matters: the reader goes first at the end, while the job it refers to and
// the open file still exist.
Status decodePng(const std::string& path, const Limits& limits, PackedDib& out) {
    InputFile in(path);
    if (!in.file())
        return ErrOpen;
    DecodeJob job;
    job.file = in.file();
    Reader reader(job);
    if (!reader.ok())
        return ErrTooLarge;
    if (Status s = readDescription(job, limits))
        return s;
    return readImage(job, out);
}

Status pngHeader(const std::string& path, platform::BitmapInfo& out) {
    InputFile in(path);
    if (!in.file())
        return ErrOpen;
    DecodeJob job;
    job.file = in.file();
    Reader reader(job);
    if (!reader.ok())
        return ErrTooLarge;
    // The widest limits let a caller learn the size of a picture that decodePng would refuse. No
    // pixel memory is taken, since startRows is not called.
    const Limits limits{0x7FFFFFFF, INT64_MAX};
    if (Status s = readDescription(job, limits))
        return s;
    out = job.description;
    return 0;
}

// Appends to `out` as libpng produces data, so after a failure it may hold the beginning of a
// file.
Status encodePng(const PackedDib& dib, bool interlace, Bytes& out) {
    EncodeJob job;
    job.dib = &dib;
    job.interlace = interlace;
    job.out = &out;
    // Made before the libpng structures, so an allocation that throws here leaves nothing to free.
    std::vector<png_bytep> rows(static_cast<std::size_t>(dib.height()));
    // The cast only meets libpng's signature; its writer copies a row before transforming it, so
    // the bitmap stays unchanged.
    for (int y = 0; y < dib.height(); ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(dib.rowFromTop(y));
    job.rows = rows.data();
    job.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png::fail, png::ignoreWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    const bool ok = job.info && runEncode(job);
    // Reached after success and failure alike, because a libpng error comes back as false from
    // runEncode.
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    return ok ? 0 : ErrUnsupported;
}

} // namespace imglib::detail
