// JPEG through libjpeg-turbo. Errors leave through longjmp, so the functions that arm setjmp
// hold no objects with destructors; everything they touch lives in a job record of the caller.
#include "imglib/Codecs.h"
#include "imglib/ColourProfile.h"
#include "imglib/JpegDc.h"
#include "imglib/Orientation.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <optional>
#include <utility>

namespace imglib::detail {
namespace {

constexpr int MaxScans = DcPicture::MaxScans;          // progressive files with endless scans
constexpr long MaxDecoderMemory = 1024L * 1024 * 1024; // coefficient buffers of huge files

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void failJpeg(j_common_ptr c) {
    std::longjmp(reinterpret_cast<ErrorManager*>(c->err)->jump, 1);
}

// Warnings are ignored, except the end of data inside the image: a truncated file fails.
void jpegMessage(j_common_ptr c, int level) {
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF)
        failJpeg(c);
}

// Every scan of a progressive file passes over the blocks of its components: a file of a few
// bytes a scan repeated hundreds of times over a large picture takes as many passes. The scans
// are bounded so that they visit no more blocks in all than the largest picture has pixels (a
// few seconds), never fewer than 64 of them (an encoder makes 10).
struct ScanWatch {
    jpeg_progress_mgr pub{};
    std::int64_t workBlocks = 0;
};

int scansAllowed(j_decompress_ptr d, std::int64_t workBlocks) {
    std::int64_t blocks = 0;
    for (int i = 0; i < d->num_components; ++i)
        blocks += std::int64_t(d->comp_info[i].width_in_blocks) * d->comp_info[i].height_in_blocks;
    return int(
        std::clamp<std::int64_t>(workBlocks / std::max<std::int64_t>(blocks, 1), 64, MaxScans));
}

void jpegProgress(j_common_ptr c) {
    if (!c->is_decompressor)
        return;
    const auto d = reinterpret_cast<j_decompress_ptr>(c);
    const std::int64_t work = reinterpret_cast<ScanWatch*>(c->progress)->workBlocks;
    if (d->input_scan_number > MaxScans ||
        (d->progressive_mode && d->input_scan_number > scansAllowed(d, work)) || stopAsked())
        failJpeg(c);
}

std::int32_t pelsPerMeter(int unit, int density) {
    if (unit == 1)
        return std::int32_t(density / 0.0254 + 0.5);
    if (unit == 2)
        return density * 100;
    return 0;
}

struct DecodeJob {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanWatch progress;
    std::FILE* file = nullptr;
    const Limits* limits = nullptr;
    int minWidth = 0;
    int minHeight = 0;
    PackedDib* out = nullptr;          // the handle's bitmap, or
    const PixelPlace* place = nullptr; // the caller's block; both null: header only
    platform::BitmapInfo* info = nullptr;
    std::span<std::uint8_t> block; // the caller's block once placed
    std::size_t rowBytes = 0;
    std::exception_ptr placeFailure;    // rethrown once libjpeg's state is released
    int orientation = 1;                // EXIF orientation; pixels leave upright
    std::unique_ptr<TurnPipeline> turn; // for orientations 2, 3 and 5 to 8
    std::unique_ptr<DcPicture> dc;      // a progressive file read at 1/8 without libjpeg
    JOCTET* icc = nullptr;              // the embedded colour profile (malloc'd by libjpeg)
    unsigned iccBytes = 0;
    colour::Conversion colour;                 // from the profile to sRGB, if it changes anything
    std::unique_ptr<colour::RowPipeline> rows; // converts the rows as they are decoded
    Status status = ErrBadData;
    // What a decode holds beside its picture (header only): the coefficients of a file of several
    // scans, the bands of a mirrored or turned one.
    std::size_t coefficientBytes = 0;
};

// A progressive (or other multi-scan) file is decoded from a buffer of all its coefficients,
// 128 bytes a block, whatever the output scale.
std::size_t bufferedCoefficients(j_decompress_ptr c) {
    if (!jpeg_has_multiple_scans(c))
        return 0;
    std::size_t blocks = 0;
    for (int i = 0; i < c->num_components; ++i)
        blocks += std::size_t(c->comp_info[i].width_in_blocks) * c->comp_info[i].height_in_blocks;
    return blocks * sizeof(JBLOCK);
}

// The frame of a progressive file decoded at 1/8 that the DC reader takes; nothing for any other.
std::optional<DcFrame> dcFrame(j_decompress_ptr c) {
    const bool grey = c->num_components == 1 && c->out_color_space == JCS_GRAYSCALE;
    const bool colour = c->num_components == 3 && c->out_color_space == JCS_EXT_BGR &&
                        (c->jpeg_color_space == JCS_YCbCr || c->jpeg_color_space == JCS_RGB);
    if (!c->progressive_mode || c->arith_code || c->data_precision != 8 || c->scale_num != 1 ||
        c->scale_denom != 8 || !(grey || colour))
        return std::nullopt;
    DcFrame f;
    f.width = int(c->image_width);
    f.height = int(c->image_height);
    f.rgb = c->jpeg_color_space == JCS_RGB;
    for (int i = 0; i < c->num_components; ++i) {
        const jpeg_component_info& ci = c->comp_info[i];
        if (c->max_h_samp_factor % ci.h_samp_factor != 0 ||
            c->max_v_samp_factor % ci.v_samp_factor != 0)
            return std::nullopt;
        f.components.push_back({ci.component_id, ci.h_samp_factor, ci.v_samp_factor,
                                ci.quant_tbl_no, int(ci.width_in_blocks),
                                int(ci.height_in_blocks)});
    }
    return f;
}

// The orientation the first EXIF segment gives.
int orientationOf(j_decompress_ptr c) {
    for (jpeg_saved_marker_ptr m = c->marker_list; m != nullptr; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0)
            return exifOrientation(m->data, m->data_length);
    return 1;
}

// Width and height of the upright picture of a stored w x h.
std::pair<JDIMENSION, JDIMENSION> upright(const DecodeJob& job, JDIMENSION w, JDIMENSION h) {
    return swapsSides(job.orientation) ? std::pair{h, w} : std::pair{w, h};
}

void chooseScale(DecodeJob& job) {
    j_decompress_ptr c = &job.cinfo;
    if (job.minWidth <= 0 && job.minHeight <= 0)
        return;
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        c->scale_num = 1;
        c->scale_denom = denom;
        jpeg_calc_output_dimensions(c);
        const auto [w, h] = upright(job, c->output_width, c->output_height);
        if (int(w) >= job.minWidth && int(h) >= job.minHeight)
            return;
    }
    c->scale_denom = 1;
}

void cmykToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, unsigned width, bool inverted) {
    for (unsigned x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int i = 0; i < 3; ++i) {
            const int v = inverted ? cmyk[i] : 255 - cmyk[i];
            bgr[2 - i] = std::uint8_t((v * k + 127) / 255);
        }
    }
}

// Row y counted from the top, in whichever bitmap the job decodes into.
std::uint8_t* rowFromTop(DecodeJob& job, int y) {
    if (job.out)
        return job.out->rowFromTop(y);
    const int height = int(upright(job, job.cinfo.output_width, job.cinfo.output_height).second);
    return job.block.data() + std::size_t(height - 1 - y) * job.rowBytes;
}

// The padding at the end of each row of a caller's block is zeroed: the block may hold anything.
void clearPadding(DecodeJob& job, int y, std::size_t used) {
    if (!job.out && used < job.rowBytes)
        std::memset(rowFromTop(job, y) + used, 0, job.rowBytes - used);
}

// The upright bitmap the job decodes into.
OrientedTarget targetOf(DecodeJob& job) {
    j_decompress_ptr c = &job.cinfo;
    const auto [w, h] = upright(job, c->output_width, c->output_height);
    OrientedTarget t;
    t.bits = job.out ? job.out->bits() : job.block.data();
    t.rowBytes = job.out ? job.out->rowBytes() : job.rowBytes;
    t.width = int(w);
    t.height = int(h);
    t.pixelBytes = c->output_components == 1 ? 1 : 3;
    t.orientation = job.orientation;
    return t;
}

// The row CMYK samples pass through on their way to BGR; null for other files.
JSAMPROW cmykRow(DecodeJob& job) {
    j_decompress_ptr c = &job.cinfo;
    if (job.dc || c->out_color_space != JCS_CMYK)
        return nullptr;
    return (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                   c->output_width * 4, 1)[0];
}

// Stored row `stored` (the next one libjpeg gives) as grey or BGR.
void readStoredRow(DecodeJob& job, int stored, JSAMPROW cmyk, std::uint8_t* out) {
    if (job.dc) {
        job.dc->row(stored, out);
        return;
    }
    j_decompress_ptr c = &job.cinfo;
    JSAMPROW row = cmyk ? cmyk : out;
    if (jpeg_read_scanlines(c, &row, 1) != 1)
        failJpeg(reinterpret_cast<j_common_ptr>(c));
    if (cmyk && job.colour)
        job.colour.convert(cmyk, out, c->output_width);
    else if (cmyk)
        cmykToBgr(cmyk, out, c->output_width, c->saw_Adobe_marker);
}

// Mirrored and turned pictures: bands of stored rows go through the pipeline to their places.
void readTurned(DecodeJob& job) {
    const JSAMPROW cmyk = cmykRow(job);
    const int height = int(job.cinfo.output_height);
    TurnPipeline& turn = *job.turn;
    for (int first = 0; first < height; first += TurnPipeline::BandRows) {
        const int count = std::min(TurnPipeline::BandRows, height - first);
        std::uint8_t* const* band = turn.band();
        for (int i = 0; i < count; ++i)
            readStoredRow(job, first + i, cmyk, band[i]);
        turn.placeBand(first, count);
    }
    turn.finish();
    if (job.colour && job.cinfo.out_color_space != JCS_CMYK) {
        const OrientedTarget t = targetOf(job);
        job.colour.convertRows(t.bits, std::ptrdiff_t(t.rowBytes), t.height, t.width);
    }
}

// Stored rows straight into their upright rows, from the bottom for orientation 4.
void readPixels(DecodeJob& job) {
    if (job.turn) {
        readTurned(job);
        return;
    }
    j_decompress_ptr c = &job.cinfo;
    const std::size_t used =
        std::size_t(c->output_width) * std::size_t(c->output_components == 1 ? 1 : 3);
    const JSAMPROW cmyk = cmykRow(job);
    const int height = int(c->output_height);
    for (int stored = 0; stored < height; ++stored) {
        const int y = upsideDown(job.orientation) ? height - 1 - stored : stored;
        readStoredRow(job, stored, cmyk, rowFromTop(job, y));
        clearPadding(job, y, used);
        if (job.rows)
            job.rows->add(rowFromTop(job, y));
    }
    if (job.rows)
        job.rows->finish();
}

// The conversion of the file's colour profile to sRGB; CMYK files are converted as their rows
// become BGR, others in place once decoded. A profile lcms2 cannot use is ignored.
void prepareColour(DecodeJob& job) {
    if (!job.icc)
        return;
    j_decompress_ptr c = &job.cinfo;
    const std::span<const std::uint8_t> profile(job.icc, job.iccBytes);
    using colour::Layout;
    if (c->out_color_space == JCS_CMYK)
        job.colour = colour::Conversion::fromIcc(
            profile, c->saw_Adobe_marker ? Layout::CmykInverted : Layout::Cmyk, Layout::Bgr);
    else
        job.colour = colour::Conversion::fromIcc(
            profile, c->out_color_space == JCS_GRAYSCALE ? Layout::Grey : Layout::Bgr);
    const bool direct = job.orientation == 1 || job.orientation == 4;
    if (!job.colour || c->out_color_space == JCS_CMYK || !direct)
        return;
    try {
        job.rows = std::make_unique<colour::RowPipeline>(job.colour, int(c->output_width),
                                                         int(c->output_height));
    } catch (const std::bad_alloc&) {
        job.colour = {}; // shown as stored rather than not at all
    }
}

// The description a decoder gives: grey pictures with their grey ramp.
void describeOutput(JDIMENSION width, JDIMENSION height, int bitCount, std::int32_t xppm,
                    std::int32_t yppm, platform::BitmapInfo& info) {
    describe(std::int32_t(width), std::int32_t(height), bitCount, info);
    info.bmiHeader.biXPelsPerMeter = xppm;
    info.bmiHeader.biYPelsPerMeter = yppm;
    for (int i = 0; bitCount == 8 && i < 256; ++i)
        info.bmiColors[i] = platform::RgbQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
}

// The caller's block for the rows, once the size is known and within the limits.
Status placeBlock(DecodeJob& job, int bitCount, std::int32_t xppm, std::int32_t yppm) {
    j_decompress_ptr c = &job.cinfo;
    const auto [w, h] = upright(job, c->output_width, c->output_height);
    if (Status s = checkSize(w, h, *job.limits))
        return s;
    describeOutput(w, h, bitCount, xppm, yppm, *job.info);
    job.rowBytes = std::size_t(platform::dibRowBytes(bitCount, std::int32_t(w)));
    try {
        job.block = (*job.place)(*job.info);
    } catch (...) {
        job.placeFailure = std::current_exception();
        return ErrTooLarge;
    }
    return job.block.size() < job.info->bmiHeader.biSizeImage ? ErrTooLarge : 0;
}

// The pipeline of a mirrored or turned picture, the padding cleared first: the pipeline writes
// pixels only.
bool startTurn(DecodeJob& job) {
    const OrientedTarget t = targetOf(job);
    for (int y = 0; y < t.height && !job.out; ++y)
        clearPadding(job, y, std::size_t(t.width) * std::size_t(t.pixelBytes));
    try {
        job.turn = std::make_unique<TurnPipeline>(t);
    } catch (...) {
        job.status = ErrTooLarge;
        return false;
    }
    return true;
}

// The two bands of stored rows a mirrored or turned picture passes through, at full size.
std::size_t turnBandBytes(const DecodeJob& job, JDIMENSION storedWidth, bool grey) {
    if (job.orientation == 1 || job.orientation == 4)
        return 0;
    return 2 * std::size_t(TurnPipeline::BandRows) * std::size_t(storedWidth) * (grey ? 1 : 3);
}

// What the decode at the chosen scale holds beside its picture.
std::size_t decoderBytes(DecodeJob& job, bool grey) {
    j_decompress_ptr c = &job.cinfo;
    const std::optional<DcFrame> frame = dcFrame(c);
    const std::size_t coefficients = frame ? DcPicture::bytesFor(*frame) : bufferedCoefficients(c);
    return coefficients + turnBandBytes(job, c->output_width, grey);
}

// A progressive file at 1/8 from its DC coefficients; false when it fails. Files the DC reader
// leaves alone go on to libjpeg.
bool readDc(DecodeJob& job) {
    const std::optional<DcFrame> frame = dcFrame(&job.cinfo);
    if (!frame)
        return true;
    try {
        job.dc = std::make_unique<DcPicture>(*frame);
    } catch (const std::bad_alloc&) {
        job.status = ErrTooLarge;
        return false;
    }
    switch (job.dc->read(fileno(job.file))) {
    case DcOutcome::Done:
        return true;
    case DcOutcome::Fails:
        job.status = ErrBadData;
        return false;
    case DcOutcome::Undecided:
        break;
    }
    job.dc.reset();
    return true;
}

bool runDecode(DecodeJob& job) {
    j_decompress_ptr c = &job.cinfo;
    c->err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = failJpeg;
    job.err.pub.emit_message = jpegMessage;
    if (setjmp(job.err.jump))
        return false;
    jpeg_create_decompress(c);
    c->mem->max_memory_to_use = MaxDecoderMemory;
    job.progress.pub.progress_monitor = jpegProgress;
    job.progress.workBlocks = job.limits->maxPixels;
    c->progress = &job.progress.pub;
    jpeg_stdio_src(c, job.file);
    jpeg_save_markers(c, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(c, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(c, TRUE);
    job.orientation = orientationOf(c);

    const bool grey = c->jpeg_color_space == JCS_GRAYSCALE;
    if (grey)
        c->out_color_space = JCS_GRAYSCALE;
    else if (c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK)
        c->out_color_space = JCS_CMYK;
    else
        c->out_color_space = JCS_EXT_BGR;
    const int bitCount = grey ? 8 : 24;
    std::int32_t xppm = c->saw_JFIF_marker ? pelsPerMeter(c->density_unit, c->X_density) : 0;
    std::int32_t yppm = c->saw_JFIF_marker ? pelsPerMeter(c->density_unit, c->Y_density) : 0;
    if (swapsSides(job.orientation))
        std::swap(xppm, yppm);

    if (!job.out && !job.place) {
        const auto [w, h] = upright(job, c->image_width, c->image_height);
        if ((job.status = checkSize(w, h, *job.limits)))
            return false;
        describeOutput(w, h, bitCount, xppm, yppm, *job.info);
        chooseScale(job);
        jpeg_calc_output_dimensions(c);
        job.coefficientBytes = decoderBytes(job, grey);
        job.status = 0;
        return true;
    }
    // The pixel limit applies to what is decoded; the source only has to respect the side limit.
    Limits source = *job.limits;
    source.maxPixels = INT64_MAX;
    if ((job.status = checkSize(c->image_width, c->image_height, source)))
        return false;
    chooseScale(job);
    jpeg_calc_output_dimensions(c);
    if (!readDc(job))
        return false;
    const auto [w, h] = upright(job, c->output_width, c->output_height);
    if (job.out) {
        if ((job.status = job.out->create(w, h, bitCount, *job.limits)))
            return false;
        job.out->setResolution(xppm, yppm);
        if (grey)
            job.out->setGreyRamp();
    } else if ((job.status = placeBlock(job, bitCount, xppm, yppm))) {
        return false;
    }
    job.status = ErrBadData;
    if (!jpeg_read_icc_profile(c, &job.icc, &job.iccBytes))
        job.icc = nullptr;
    prepareColour(job);
    if (!job.dc)
        jpeg_start_decompress(c);
    const bool direct = job.orientation == 1 || job.orientation == 4;
    if (!direct && !startTurn(job))
        return false;
    readPixels(job);
    job.status = 0;
    return true;
}

Status decode(const std::string& path, DecodeJob& job) {
    InputFile in(path);
    if (!in.file())
        return ErrOpen;
    job.file = in.file();
    const bool ok = runDecode(job);
    job.turn.reset(); // nothing is placed once the decode has ended
    job.rows.reset();
    std::free(job.icc);
    jpeg_destroy_decompress(&job.cinfo);
    if (job.placeFailure)
        std::rethrow_exception(job.placeFailure);
    return ok ? 0 : (job.status ? job.status : ErrBadData);
}

struct EncodeJob {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    const PackedDib* dib = nullptr;
    int quality = 90;
    bool progressive = false;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

std::int32_t dotsPerInch(std::int32_t ppm) {
    return std::int32_t(ppm * 0.0254 + 0.5);
}

bool runEncode(EncodeJob& job) {
    j_compress_ptr c = &job.cinfo;
    c->err = jpeg_std_error(&job.err.pub);
    job.err.pub.error_exit = failJpeg;
    job.err.pub.emit_message = [](j_common_ptr, int) {};
    if (setjmp(job.err.jump))
        return false;
    jpeg_create_compress(c);
    jpeg_mem_dest(c, &job.buffer, &job.size);
    const PackedDib& dib = *job.dib;
    const bool grey = dib.bitCount() == 8 && dib.hasGreyRamp();
    c->image_width = JDIMENSION(dib.width());
    c->image_height = JDIMENSION(dib.height());
    c->input_components = grey ? 1 : 3;
    c->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(c);
    jpeg_set_quality(c, job.quality, TRUE);
    if (job.progressive)
        jpeg_simple_progression(c);
    const platform::BitmapInfoHeader h = dib.header();
    if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0) {
        c->density_unit = 1;
        c->X_density = UINT16(dotsPerInch(h.biXPelsPerMeter));
        c->Y_density = UINT16(dotsPerInch(h.biYPelsPerMeter));
    }
    jpeg_start_compress(c, TRUE);
    JSAMPARRAY bgr = (*c->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(c), JPOOL_IMAGE,
                                             c->image_width * 3, 1);
    while (c->next_scanline < c->image_height) {
        const int y = int(c->next_scanline);
        JSAMPROW row = bgr[0];
        if (grey)
            row = const_cast<JSAMPROW>(dib.rowFromTop(y));
        else
            rowToBgr(dib, y, row);
        jpeg_write_scanlines(c, &row, 1);
    }
    jpeg_finish_compress(c);
    return true;
}

} // namespace

Status decodeJpeg(const std::string& path, const Limits& limits, int minWidth, int minHeight,
                  PackedDib& out) {
    DecodeJob job;
    job.limits = &limits;
    job.minWidth = minWidth;
    job.minHeight = minHeight;
    job.out = &out;
    return decode(path, job);
}

Status decodeJpegInto(const std::string& path, const Limits& limits, const PixelPlace& place,
                      platform::BitmapInfo& description) {
    DecodeJob job;
    job.limits = &limits;
    job.place = &place;
    job.info = &description;
    return decode(path, job);
}

Status jpegHeader(const std::string& path, platform::BitmapInfo& out, std::size_t* decoderBytes,
                  int minWidth, int minHeight) {
    const Limits unbounded{0x7FFFFFFF, INT64_MAX};
    DecodeJob job;
    job.limits = &unbounded;
    job.info = &out;
    job.minWidth = minWidth;
    job.minHeight = minHeight;
    const Status s = decode(path, job);
    if (decoderBytes)
        *decoderBytes = job.coefficientBytes;
    return s;
}

Status encodeJpeg(const PackedDib& dib, int quality, bool progressive, Bytes& out) {
    EncodeJob job;
    job.dib = &dib;
    job.quality = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    job.progressive = progressive;
    const bool ok = runEncode(job);
    if (ok)
        out.assign(job.buffer, job.buffer + job.size);
    jpeg_destroy_compress(&job.cinfo);
    std::free(job.buffer);
    return ok ? 0 : ErrUnsupported;
}

} // namespace imglib::detail
