/*
 * Builds small image files in memory for tests and reads decoded pictures back for comparison. A
 * Picture or a format description goes in and the bytes of a BMP, PNG, GIF or JPEG come out, made
 * by libpng, giflib and libjpeg or assembled by hand where the exact chunks, codes or segments
 * matter. In the other direction, libjpegDecode gives a plain libjpeg result to measure against,
 * and View reads pixels out of a DIB that the library under test has mapped. Pictures count rows
 * from the top, while BMP and DIB rows lie bottom-up, so the code on that side flips y.
 */
#include "imglib/Fixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gif_lib.h>
#include <iterator>
#include <jerror.h>
#include <jpeglib.h>
#include <map>
#include <png.h>
#include <stdexcept>

namespace imgtest {

// Replaces any file already at the path. Binary mode keeps line-end bytes inside the image data
// unchanged.
void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened yields an empty result, not an exception.
Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Red rises from 0 to 255 across and green likewise downwards, while blue stays at 128. The
// divisor is held at 1 or more so that a picture one pixel wide or high does not divide by zero.
// With width 5, column 1 gets 255 / 4 = 63.
Picture gradient(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.colour.push_back(Rgb{std::uint8_t(x * 255 / std::max(1, width - 1)),
                                   std::uint8_t(y * 255 / std::max(1, height - 1)),
                                   std::uint8_t(128)});
    return p;
}

// Fills a palette of 2^bits entries and steps through it along each row, shifting the start by 3
// from row to row; with 1 bit that is a checkerboard. Palette values wrap at 256, so entry 7 has
// red 259 - 256 = 3. Indexes are stored one per byte, whatever the bit count, which limits bits to
// 8.
Picture palettePicture(int width, int height, int bits) {
    Picture p;
    p.width = width;
    p.height = height;
    const int count = 1 << bits;
    for (int i = 0; i < count; ++i)
        p.palette.push_back(Rgb{std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * 11)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.index.push_back(std::uint8_t((x + 3 * y) % count));
    return p;
}

// Writes indexes for 1, 4 and 8 bits and colours for 24, so the picture needs the matching one of
// its two arrays filled. Rows go out from the bottom one up, as BMP stores them.
Bytes bmpFile(const Picture& p, int bitCount) {
    const std::size_t rowBytes = std::size_t(platform::dibRowBytes(bitCount, p.width));
    const std::uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    testsupport::BmpSpec s;
    s.width = p.width;
    s.height = p.height;
    s.bits = std::uint16_t(bitCount);
    s.sizeImage = std::uint32_t(rowBytes * std::size_t(p.height));
    s.pelsPerMeter = p.pelsPerMeter;
    for (std::uint32_t i = 0; i < colours; ++i) {
        // The table always has its full 2^bitCount entries; those beyond the picture's palette get
        // a default colour.
        const Rgb c = i < p.palette.size() ? p.palette[i] : Rgb{};
        s.colours.insert(s.colours.end(), {c.b, c.g, c.r, 0});
    }
    for (int y = p.height - 1; y >= 0; --y) {
        // Zeroed first because packed pixels are ORed in and the padding at the row's end is never
        // written.
        Bytes row(rowBytes, 0);
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(p.width) + std::size_t(x);
            if (bitCount == 24) {
                const Rgb c = p.colour[i];
                row[3 * std::size_t(x)] = c.b;
                row[3 * std::size_t(x) + 1] = c.g;
                row[3 * std::size_t(x) + 2] = c.r;
            } else {
                const int perByte = 8 / bitCount;
                // The leftmost pixel takes the highest bits. At 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 2 shifts by 5; at 8 bits the shift is 0.
                const int shift = 8 - bitCount * (1 + x % perByte);
                row[std::size_t(x / perByte)] |= std::uint8_t(p.index[i] << shift);
            }
        }
        s.pixels.insert(s.pixels.end(), row.begin(), row.end());
    }
    return testsupport::makeBmp(s);
}

namespace {

// libpng requires that its error handler does not return. Aborting ends the test run at once and
// spares pngFile a setjmp.
[[noreturn]] void abortOnError(png_structp, png_const_charp) {
    std::abort();
}

// libpng delivers the file in many pieces; the io pointer is the Bytes object that pngFile
// registered.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

} // namespace

// The CRC-32 that PNG chunks carry, computed bit by bit without a table. The start value and the
// final inversion cancel for empty input, which gives 0.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
        // applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320 & (0 - (c & 1)));
    }
    return ~c;
}

// PNG integers have the high byte first: 33 is written as 00 00 00 21 in hex.
void putBe32(Bytes& b, std::uint32_t v) {
    b.insert(b.end(),
             {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}

// The length counts the data alone, but the CRC covers type and data, so start is taken after the
// length has been written. The type must have at least four characters, and only four are used.
void putChunk(Bytes& b, const char* type, const Bytes& data) {
    putBe32(b, std::uint32_t(data.size()));
    const std::size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    putBe32(b, crc32(b.data() + start, b.size() - start));
}

// The colour chunks libpng would check against each other, written as given after IHDR.
Bytes withColourChunks(const Bytes& png, const PngSpec& s) {
    Bytes chunks;
    // PNG stores these values multiplied by 100,000. Adding 0.5 rounds to nearest, as the
    // conversion cuts off: 0.45455 becomes 45455.
    const auto fixed = [](double v) { return std::uint32_t(v * 100000 + 0.5); };
    if (s.gamma > 0) {
        Bytes g;
        putBe32(g, fixed(s.gamma));
        putChunk(chunks, "gAMA", g);
    }
    // The chunk needs all eight numbers, the white point and three primaries as x and y; any other
    // count leaves it out.
    if (s.chromaticities.size() == 8) {
        Bytes c;
        for (double v : s.chromaticities)
            putBe32(c, fixed(v));
        putChunk(chunks, "cHRM", c);
    }
    if (s.srgb)
        putChunk(chunks, "sRGB", {0});
    if (!s.cicp.empty())
        putChunk(chunks, "cICP", s.cicp);
    // 33 bytes are the 8-byte signature plus the IHDR chunk: 4 length, 4 type, 13 data and 4 CRC.
    // Inserting there puts the colour chunks ahead of PLTE and IDAT, as PNG requires.
    Bytes out(png.begin(), png.begin() + 33);
    out.insert(out.end(), chunks.begin(), chunks.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

// libpng writes everything except the colour chunks, which are spliced into the finished bytes at
// the end. The samples must already have the file's layout, with pixels under 8 bits packed and
// 16-bit values high byte first, because no transformation is requested.
Bytes pngFile(const PngSpec& s) {
    Bytes out;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, abortOnError, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colourType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const Rgb& c : s.palette)
        palette.push_back(png_color{c.r, c.g, c.b});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!s.icc.empty())
        png_set_iCCP(png, info, "profile", 0, s.icc.data(), png_uint_32(s.icc.size()));
    std::vector<png_byte> alphas;
    png_color_16 key{};
    // For palette images tRNS holds one alpha per palette entry; for the others it is a single
    // colour key, either one grey value or a red, green, blue triple.
    if (!s.trns.empty() && s.colourType == PNG_COLOR_TYPE_PALETTE) {
        alphas.assign(s.trns.begin(), s.trns.end());
        png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    } else if (!s.trns.empty()) {
        key.gray = png_uint_16(s.trns[0]);
        if (s.trns.size() == 3)
            key.red = png_uint_16(s.trns[0]), key.green = png_uint_16(s.trns[1]),
            key.blue = png_uint_16(s.trns[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Derived from the data, so no depth or channel count is needed here; the samples must
    // therefore fill exactly height rows, and height must not be 0.
    const std::size_t rowBytes = s.samples.size() / std::size_t(s.height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < s.height; ++y)
        rows.push_back(const_cast<png_bytep>(s.samples.data()) + std::size_t(y) * rowBytes);
    // Takes the whole image at once and runs the Adam7 passes itself when interlacing is set.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return withColourChunks(out, s);
}

namespace {

// giflib compares the returned count with the length it asked for, so returning less would make
// the write fail.
int appendGif(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

} // namespace

// Writes a single-frame GIF through giflib. GifMakeMapObject accepts only a power of two of
// colours, from 2 to 256, so the palette must have such a size.
Bytes gifFile(const GifSpec& s) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendGif, &error);
    std::vector<GifColorType> colours;
    for (const Rgb& c : s.palette)
        colours.push_back(GifColorType{c.r, c.g, c.b});
    ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
    // Has to come before the screen descriptor, because that call writes the signature; the
    // transparency extension belongs to version 89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, 8, s.background, map);
    // A negative index means no transparency. The extension applies to the image that follows it,
    // so it is written before the image descriptor.
    if (s.transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = s.transparent;
        GifByteType ext[4];
        const std::size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext);
    }
    EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, nullptr);
    // giflib stores lines in the order they arrive, so interlaced rows are sent in the four GIF
    // passes. Ten rows go out as 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    const int start[] = {0, 4, 2, 1};
    const int step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (s.interlace ? 4 : 1); ++pass)
        for (int y = s.interlace ? start[pass] : 0; y < s.height; y += s.interlace ? step[pass] : 1)
            EGifPutLine(gif,
                        const_cast<GifPixelType*>(s.index.data()) +
                            std::size_t(y) * std::size_t(s.width),
                        s.width);
    EGifCloseFile(gif, &error);
    // giflib works on its own copy of the colour map, so the one made here still has to be freed.
    GifFreeMapObject(map);
    return out;
}

namespace {

// LZW codes of 8-bit pixels packed into sub-blocks, as a GIF frame holds them.
class LzwWriter {
public:
    // Codes are packed from the lowest bit up, above the bits still waiting. At most 7 bits remain
    // after a call, so a 12-bit code fits easily. Code 256 at 9 bits on an empty writer emits byte
    // 0 and leaves a single 1 bit.
    void code(int value) {
        bits_ |= std::uint32_t(value) << used_;
        used_ += width_;
        for (; used_ >= 8; used_ -= 8, bits_ >>= 8)
            bytes_.push_back(std::uint8_t(bits_));
    }
    // The code width grows once the next free code no longer fits it, up to 12 bits.
    void widenFor(int nextFree) {
        // Nine bits become ten when nextFree reaches 513, not 512: a decoder adds each entry one
        // code later than the writer, so its own next free code is 512 at that point.
        if (nextFree > (1 << width_) && width_ < 12)
            ++width_;
    }
    void restart() { width_ = 9; }
    // Ends the stream, so it is called once, after the last code. Bits left over become a final
    // byte, then the data is cut into length-prefixed blocks of up to 255 bytes closed by a zero
    // length: 300 bytes give blocks of 255 and 45.
    Bytes blocks() {
        if (used_ > 0)
            bytes_.push_back(std::uint8_t(bits_));
        Bytes out{8}; // minimum code size
        for (std::size_t at = 0; at < bytes_.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, bytes_.size() - at);
            out.push_back(std::uint8_t(n));
            out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(at),
                       bytes_.begin() + std::ptrdiff_t(at + n));
        }
        out.push_back(0);
        return out;
    }

private:
    Bytes bytes_;
    std::uint32_t bits_ = 0;
    int used_ = 0;
    // One bit more than the minimum code size of 8, which leaves room for the clear and end codes.
    int width_ = 9;
};

// Compresses the pixels with LZW but keeps using a full table until clearAfter more codes have
// been written, and only then clears it. With clearAfter 0 the table stays full to the end. The
// index must hold at least one pixel.
Bytes deferredClearStream(const Bytes& index, int clearAfter) {
    constexpr int Clear = 256, End = 257;
    std::map<std::pair<int, std::uint8_t>, int> table; // (prefix code, pixel) -> code
    int next = End + 1;
    int sinceFull = 0;
    LzwWriter w;
    w.code(Clear);
    int prefix = index[0];
    for (std::size_t i = 1; i < index.size(); ++i) {
        // Extends the current run as long as the table knows it. Pixels 5, 5, 5 write code 5,
        // enter (5, 5) as 258, then match it and write 258.
        const auto found = table.find({prefix, index[i]});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        w.code(prefix);
        // Codes stop at 4095, the largest that 12 bits can hold; from then on the entries are used
        // but no longer added to.
        if (next < 4096) {
            table[{prefix, index[i]}] = next++;
            w.widenFor(next);
        } else if (++sinceFull == clearAfter) {
            // The clear code still goes out at the old width; only after it do both sides return
            // to 9 bits and an empty table, so restart has to follow it.
            w.code(Clear);
            table.clear();
            next = End + 1;
            sinceFull = 0;
            w.restart();
        }
        // The pixel that broke the run has not been written yet, so it begins the next one.
        prefix = index[i];
    }
    // The last run is still pending when the pixels are used up.
    w.code(prefix);
    w.code(End);
    return w.blocks();
}

} // namespace

// Assembles the file by hand so that deferredClearStream alone decides where clear codes fall. The
// index needs width x height entries, as the frame covers the whole screen.
Bytes gifWithDeferredClear(int width, int height, const std::vector<Rgb>& palette,
                           const Bytes& index, int clearAfter) {
    Bytes out{'G', 'I', 'F', '8', '9', 'a'};
    // GIF numbers have the low byte first: 300 is written as 2C 01 in hex.
    auto put16 = [&out](int v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    put16(width);
    put16(height);
    out.insert(out.end(), {0xF7, 0, 0}); // a global table of 256 colours
    // The flags announce 256 colours, so a shorter palette is filled up to the full 768 bytes.
    for (int i = 0; i < 256; ++i) {
        const Rgb c = std::size_t(i) < palette.size() ? palette[std::size_t(i)] : Rgb{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    // The image separator, followed by position, size and a zero flag byte: no local colour table
    // and no interlacing.
    out.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    out.push_back(0);
    const Bytes stream = deferredClearStream(index, clearAfter);
    out.insert(out.end(), stream.begin(), stream.end());
    out.push_back(0x3B);
    return out;
}

namespace {

// A JPEG libjpeg writes in memory: `setup` adjusts the defaults, `fill` gives each row's samples.
template <class Setup, class Fill>
Bytes compressJpeg(int width, int height, int components, J_COLOR_SPACE space, Setup setup,
                   Fill fill) {
    // The error manager has to be in place before the create call, which may already report
    // through it. The standard one ends the process on an error, so there is no failure path here.
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the memory and enlarges it as needed; buffer
    // and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on in_color_space, so that is set before, and setup runs after so that
    // its choices are not overwritten.
    jpeg_set_defaults(&c);
    setup(c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * std::size_t(components));
    while (c.next_scanline < c.image_height) {
        fill(int(c.next_scanline), row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    // Destroying the compressor does not release the output buffer, which belongs to the caller.
    std::free(buffer);
    return out;
}

} // namespace

// Inserts the profile as numbered APP2 segments directly after the two-byte start marker and
// leaves the rest of the JPEG as it was.
Bytes withIccProfile(const Bytes& jpeg, const Bytes& profile, int segments) {
    constexpr std::size_t Room = 65519; // a segment's 65533 data bytes less its 14-byte tag
    // Uses the requested number of segments, or more if the profile would not fit: 100,000 bytes
    // with one segment requested become two pieces of 50,000.
    const std::size_t pieces =
        std::max<std::size_t>(std::size_t(segments), (profile.size() + Room - 1) / Room);
    const std::size_t each = (profile.size() + pieces - 1) / pieces;
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (std::size_t i = 0; i < pieces; ++i) {
        // Rounding the piece size up can use up the profile early. Five bytes in four pieces give
        // 2, 2, 1 and 0, and the limits keep that last range empty instead of past the end.
        const std::size_t from = std::min(profile.size(), i * each);
        const std::size_t to = std::min(profile.size(), from + each);
        // The length field counts itself and the tag but not the marker; a full piece gives
        // 65,535, the most that 16 bits hold.
        const std::size_t length = 2 + 14 + (to - from);
        out.insert(out.end(), {0xFF, 0xE2, std::uint8_t(length >> 8), std::uint8_t(length)});
        const char tag[] = "ICC_PROFILE";
        // Twelve characters include the terminating zero, which is part of the tag.
        out.insert(out.end(), tag, tag + 12);
        // Segments are numbered from 1, and each also carries the total so that a reader can put
        // them together.
        out.insert(out.end(), {std::uint8_t(i + 1), std::uint8_t(pieces)});
        out.insert(out.end(), profile.begin() + std::ptrdiff_t(from),
                   profile.begin() + std::ptrdiff_t(to));
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Every pixel has the same four samples, passed to libjpeg as given, so a decoder's colour
// conversion can be checked against one known colour.
Bytes cmykJpegFile(int width, int height, const std::uint8_t cmyk[4]) {
    return compressJpeg(
        width, height, 4, JCS_CMYK, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 95, TRUE); },
        [&](int, JSAMPLE* row) {
            for (int x = 0; x < width; ++x)
                std::memcpy(&row[4 * std::size_t(x)], cmyk, 4);
        });
}

Bytes jpegFile(const Picture& p, const JpegSpec& spec) {
    const auto setup = [&](jpeg_compress_struct& c) {
        // Setting the colour space resets the components' sampling factors, so it has to come
        // before they are assigned below.
        if (spec.rgb)
            jpeg_set_colorspace(&c, JCS_RGB);
        jpeg_set_quality(&c, spec.quality, TRUE);
        // Only the first component gets the chosen factors. With 2 x 2 the others, at 1 x 1, are
        // stored at half width and half height.
        c.comp_info[0].h_samp_factor = spec.h;
        c.comp_info[0].v_samp_factor = spec.v;
        for (int i = 1; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
        c.restart_interval = unsigned(spec.restartInterval);
        // The scan script is built from the components and colour space, so this follows their
        // setup.
        if (spec.progressive)
            jpeg_simple_progression(&c);
    };
    const auto fill = [&](int y, JSAMPLE* row) {
        for (int x = 0; x < p.width; ++x) {
            const Rgb px = p.at(x, y);
            JSAMPLE* out = &row[std::size_t(x) * std::size_t(spec.components)];
            if (spec.components == 1) {
                // A greyscale file takes the green channel alone, not a weighted mix of the three.
                out[0] = px.g;
                continue;
            }
            out[0] = px.r;
            out[1] = px.g;
            out[2] = px.b;
        }
    };
    const J_COLOR_SPACE space = spec.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    return compressJpeg(p.width, p.height, spec.components, space, setup, fill);
}

namespace {

// pub must stay the first member: libjpeg only knows a pointer to it, and referenceFails casts
// that pointer back to reach jump.
struct ReferenceError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back to the setjmp in runReference.
[[noreturn]] void referenceFails(j_common_ptr c) {
    std::longjmp(reinterpret_cast<ReferenceError*>(c->err)->jump, 1);
}

// Negative levels are warnings. A premature end of data counts as a failure here, where libjpeg
// would fill in the rest and go on; other messages are dropped without printing.
void referenceMessage(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        referenceFails(c);
}

// Owned by libjpegDecode, outside the function that longjmp returns to, so the decompressor can
// still be destroyed after a failure. Zeroing it lets that call work even when creation did not
// get as far as allocating.
struct ReferenceJob {
    jpeg_decompress_struct c{};
    ReferenceError err{};
};

bool runReference(ReferenceJob& job, const Bytes& file, int denom, Decoded& out) {
    job.c.err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = referenceFails;
    job.err.pub.emit_message = referenceMessage;
    // Set before the first libjpeg call that can fail. A jump lands here and returns false, with
    // out possibly filled in part.
    if (setjmp(job.err.jump))
        return false;
    jpeg_create_decompress(&job.c);
    jpeg_mem_src(&job.c, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&job.c, TRUE);
    // Colour comes out as blue, green, red, the byte order of a DIB; a one-component file stays at
    // one channel.
    job.c.out_color_space = job.c.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    job.c.scale_num = 1;
    // Decodes at 1/denom of the size: with 8, a picture 160 pixels wide comes out 20 wide.
    job.c.scale_denom = unsigned(denom);
    jpeg_start_decompress(&job.c);
    // The scaled size is read after the start call, which computes it; the rows are then stored
    // top-down without padding.
    out.width = int(job.c.output_width);
    out.height = int(job.c.output_height);
    out.channels = job.c.output_components;
    out.samples.resize(std::size_t(out.width) * std::size_t(out.height) *
                       std::size_t(out.channels));
    while (job.c.output_scanline < job.c.output_height) {
        JSAMPROW row = &out.samples[std::size_t(job.c.output_scanline) * std::size_t(out.width) *
                                    std::size_t(out.channels)];
        jpeg_read_scanlines(&job.c, &row, 1);
    }
    jpeg_finish_decompress(&job.c);
    return true;
}

} // namespace

bool libjpegDecode(const Bytes& file, int denom, Decoded& out) {
    ReferenceJob job;
    const bool ok = runReference(job, file, denom, out);
    jpeg_destroy_decompress(&job.c);
    return ok;
}

// The header is copied, but colours and bits point into the memory that MapDIB handed out, so a
// View is usable only while the library keeps that DIB.
View::View(imglib::Library& lib, imglib::Handle h) {
    void* info = nullptr;
    void* unused1 = nullptr;
    void* pixels = nullptr;
    void* unused2 = nullptr;
    if (lib.MapDIB(h, info, unused1, pixels, unused2) != 0)
        throw std::runtime_error("MapDIB refused the handle");
    std::memcpy(&header, info, sizeof header);
    // The colour table follows the 40-byte info header.
    colours =
        reinterpret_cast<const platform::RgbQuad*>(static_cast<const std::uint8_t*>(info) + 40);
    bits = static_cast<const std::uint8_t*>(pixels);
}

std::size_t View::rowBytes() const {
    return std::size_t(platform::dibRowBytes(header.biBitCount, header.biWidth));
}

// Row 0 is the top one and therefore the last in memory. At 1 bit, x = 9 reads bit 6 of byte 1; at
// 4 bits, even columns take the high half of the byte.
int View::index(int x, int y) const {
    const std::uint8_t* row = bits + std::size_t(header.biHeight - 1 - y) * rowBytes();
    switch (header.biBitCount) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    default:
        return row[x];
    }
}

// Up to 8 bits the colour is looked up through the table; otherwise three bytes per pixel are
// assumed, stored blue first.
Rgb View::at(int x, int y) const {
    if (header.biBitCount <= 8) {
        const platform::RgbQuad& c = colours[index(x, y)];
        return Rgb{c.rgbRed, c.rgbGreen, c.rgbBlue};
    }
    const std::uint8_t* p = bits + std::size_t(header.biHeight - 1 - y) * rowBytes() + 3 * x;
    return Rgb{p[2], p[1], p[0]};
}

// Returns the largest difference in a single channel, so 0 means equal pictures: (10, 20, 30)
// against (12, 20, 25) counts as 5. The loops follow the Picture's size, so the view must be at
// least as large.
int maxDifference(const View& v, const Picture& p) {
    int worst = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Rgb a = v.at(x, y);
            const Rgb b = p.at(x, y);
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    return worst;
}

} // namespace imgtest
