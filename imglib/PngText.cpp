// PNG with text chunks through libpng. Errors leave through longjmp: the functions that arm
// setjmp hold no objects with destructors; buffers are made by their callers.
#include "imglib/PngText.h"

#include "imglib/PackedDib.h"
#include "imglib/PngSupport.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace imglib {
namespace {

// Plain pointers that do not own what they point at, so the function that arms setjmp has nothing
// to destroy when longjmp returns to it. The rows, texts and output vector belong to
// encodePngWithText and must outlive runEncode.
struct EncodeJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const BgrPicture* picture = nullptr;
    png_textp texts = nullptr;
    int textCount = 0;
    png_bytep* rows = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
};

bool runEncode(EncodeJob& job) {
    // setjmp answers 0 when armed; an error in one of the calls below comes back here a second
    // time with a non-zero value and ends the encode. It has to stand before those calls.
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_set_write_fn(job.png, job.out, png::appendBytes, nullptr);
    // The cache is read far more often than written, but a thumbnail is small: speed wins.
    png_set_compression_level(job.png, 3);
    png_set_IHDR(job.png, job.info, png_uint_32(job.picture->width),
                 png_uint_32(job.picture->height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Texts handed over before png_write_info land ahead of the image data. An empty list is
    // skipped, since its data pointer may be null.
    if (job.textCount > 0)
        png_set_text(job.png, job.info, job.texts, job.textCount);
    png_write_info(job.png, job.info);
    // The rows hold blue first but the file is RGB. libpng swaps the bytes in its own row buffer,
    // so the caller's pixels stay as they are.
    png_set_bgr(job.png);
    png_write_image(job.png, job.rows);
    png_write_end(job.png, nullptr);
    return true;
}

struct DecodeJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
    std::FILE* file = nullptr;
    int maxSide = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // The default covers an error that jumps out of readInfo: the status is still ErrBadData then,
    // and just the size check replaces it.
    Status status = ErrBadData;
    // Set for the second phase: the whole image as blue, green, red, alpha.
    png_bytep* rows = nullptr;
};

// Appends without clearing, so that decodePngWithText can call it for the chunks before the image
// data and again for those after it. It builds strings and therefore stays outside the functions
// that arm setjmp.
void collectTexts(png_structp png, png_infop info, TextChunks& texts) {
    png_textp text = nullptr;
    int count = 0;
    if (png_get_text(png, info, &text, &count) <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        // libpng keeps the length of an iTXt text in itxt_length and leaves text_length at 0 for
        // it; tEXt and zTXt use text_length.
        const std::size_t length = text[i].compression >= PNG_ITXT_COMPRESSION_NONE
                                       ? text[i].itxt_length
                                       : text[i].text_length;
        texts.emplace_back(text[i].key, std::string(text[i].text ? text[i].text : "", length));
    }
}

// First phase: reads up to the image data, checks the size and fixes the output layout, so that
// the caller can allocate buffers of the right size before readImage fills them.
bool readInfo(DecodeJob& job) {
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_init_io(job.png, job.file);
    // Lifts libpng's own limits on the sides to the format's maximum; otherwise a huge picture
    // would fail inside png_read_info and be reported as ErrBadData instead of ErrTooLarge.
    png_set_user_limits(job.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_read_info(job.png, job.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, type = 0;
    png_get_IHDR(job.png, job.info, &w, &h, &depth, &type, nullptr, nullptr, nullptr);
    job.width = w;
    job.height = h;
    if (w == 0 || h == 0 || w > png_uint_32(job.maxSide) || h > png_uint_32(job.maxSide)) {
        job.status = ErrTooLarge;
        return false;
    }
    png_set_expand(job.png);
    png_set_scale_16(job.png);
    png_set_gray_to_rgb(job.png);
    png_set_bgr(job.png);
    // Pixels without alpha get an opaque fourth byte, while those with alpha keep theirs, so both
    // kinds leave as blue, green, red, alpha.
    png_set_filler(job.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    // The caller allocates exactly 4 bytes per pixel, 40 for a row of 10. If the transforms gave
    // another row size, readImage would not fit those rows, so the file is refused with the
    // default status.
    return png_get_rowbytes(job.png, job.info) == std::size_t(w) * 4;
}

// Second phase. It arms setjmp anew because the jump buffer set in readInfo died when that
// function returned.
bool readImage(DecodeJob& job) {
    if (setjmp(png_jmpbuf(job.png)))
        return false;
    png_read_image(job.png, job.rows);
    png_read_end(job.png, job.endInfo);
    return true;
}

// Blends with rounding to the nearest value: a sample of 100 with alpha 51 gives (5100 + 52020 +
// 127) / 255 = 224. Alpha 255 returns the sample unchanged and alpha 0 gives 255.
void compositeOntoWhite(const std::vector<std::uint8_t>& bgra, BgrPicture& picture) {
    const std::size_t count = std::size_t(picture.width) * std::size_t(picture.height);
    picture.pixels.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const int a = bgra[4 * i + 3];
        for (int c = 0; c < 3; ++c)
            picture.pixels[3 * i + c] =
                std::uint8_t((bgra[4 * i + c] * a + 255 * (255 - a) + 127) / 255);
    }
}

// Owns the libpng structures of one read.
class Reader {
public:
    // A failed creation leaves a null pointer in the job, which ok() reports. The job must outlive
    // the reader, whose destructor frees the structures through it.
    explicit Reader(DecodeJob& job) : job_(job) {
        job.png =
            png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png::fail, png::ignoreWarning);
        if (job.png) {
            job.info = png_create_info_struct(job.png);
            job.endInfo = png_create_info_struct(job.png);
        }
    }
    ~Reader() {
        png_destroy_read_struct(&job_.png, job_.info ? &job_.info : nullptr,
                                job_.endInfo ? &job_.endInfo : nullptr);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool ok() const { return job_.info != nullptr && job_.endInfo != nullptr; }

private:
    DecodeJob& job_;
};

} // namespace

Status encodePngWithText(const BgrPicture& picture, const TextChunks& texts,
                         std::vector<std::uint8_t>& out) {
    // The row pointers below are computed from width and height alone, so the buffer must match
    // them exactly.
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
        return ErrUnsupported;
    // The entries borrow the strings of texts; png_set_text makes its own copies. They are marked
    // uncompressed, so they are written as tEXt chunks.
    std::vector<png_text> chunks(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<png_charp>(texts[i].first.c_str());
        chunks[i].text = const_cast<png_charp>(texts[i].second.c_str());
        chunks[i].text_length = texts[i].second.size();
    }
    std::vector<png_bytep> rows(std::size_t(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(picture.pixels.data()) +
                               std::size_t(y) * std::size_t(picture.width) * 3;
    EncodeJob job;
    job.picture = &picture;
    job.texts = chunks.data();
    job.textCount = int(chunks.size());
    job.rows = rows.data();
    job.out = &out;
    // The write callback appends, so earlier contents have to go first.
    out.clear();
    job.png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png::fail, png::ignoreWarning);
    if (job.png)
        job.info = png_create_info_struct(job.png);
    const bool ok = job.info && runEncode(job);
    png_destroy_write_struct(&job.png, job.info ? &job.info : nullptr);
    return ok ? 0 : ErrUnsupported;
}

Status decodePngWithText(const std::string& fileName, int maxSide, BgrPicture& picture,
                         TextChunks& texts) {
    detail::InputFile in(fileName);
    if (!in.file())
        return ErrOpen;
    DecodeJob job;
    job.file = in.file();
    job.maxSide = maxSide;
    Reader reader(job);
    if (!reader.ok())
        return ErrTooLarge;
    if (!readInfo(job))
        return job.status;
    // Widening the width first keeps the product from being computed in 32 bits.
    std::vector<std::uint8_t> bgra(std::size_t(job.width) * job.height * 4);
    std::vector<png_bytep> rows(job.height);
    for (png_uint_32 y = 0; y < job.height; ++y)
        rows[y] = bgra.data() + std::size_t(y) * job.width * 4;
    job.rows = rows.data();
    if (!readImage(job))
        return ErrBadData;
    // The caller's texts and picture are first touched here, after the whole file has been read,
    // so a failed read leaves both as they were.
    texts.clear();
    collectTexts(job.png, job.info, texts);
    collectTexts(job.png, job.endInfo, texts);
    picture.width = int(job.width);
    picture.height = int(job.height);
    compositeOntoWhite(bgra, picture);
    return 0;
}

} // namespace imglib
