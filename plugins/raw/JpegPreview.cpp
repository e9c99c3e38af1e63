/*
 * Turns a JPEG held in memory into 24-bit rows, or only reads its dimensions, along one path. run
 * checks the first bytes, sets up libjpeg's error handling and calls decodeWith, which stops
 * before any pixel is decoded when it is given no picture. The decompressor belongs to run, so its
 * cleanup follows success and failure alike.
 */
#include "JpegPreview.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <utility>

namespace plugin {

namespace {

// libjpeg reports a damaged stream by calling error_exit, which jumps back here.
struct ErrorJump {
    // Has to stay the first member, since onError casts the manager's address to the whole
    // ErrorJump.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->back, 1);
}

// Warnings are dropped, so a stream whose damage libjpeg can bridge still decodes.
void onMessage(j_common_ptr, int) {}

// The decode proper; holds no object with a destructor, since errors leave it by longjmp.
std::int32_t decodeWith(jpeg_decompress_struct& d, ErrorJump& error, Bytes jpeg, int minWidth,
                        int minHeight, Picture* pic) {
    if (setjmp(error.back) != 0)
        return PLUGIN_ERR_CORRUPT;
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data, static_cast<unsigned long>(jpeg.size));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK)
        return PLUGIN_ERR_CORRUPT;
    // Set after the header is read, because reading it fills in libjpeg's own defaults.
    d.out_color_space = JCS_RGB;
    d.scale_num = 1;
    d.scale_denom = 1;
    // Sides are divided rounding up: 1000 pixels with 160 asked for give 125 at 1/8, too few, then
    // 250 at 1/4, taken if the height fits too.
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        if ((d.image_width + denom - 1) / denom >= unsigned(minWidth) &&
            (d.image_height + denom - 1) / denom >= unsigned(minHeight)) {
            d.scale_denom = denom;
            break;
        }
    }
    jpeg_calc_output_dimensions(&d);
    if (pic == nullptr)
        return PLUGIN_OK;
    if (!pic->create(std::int32_t(d.output_width), std::int32_t(d.output_height), 24, 0))
        return PLUGIN_ERR_NO_MEMORY;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        std::uint8_t* dst = pic->row(std::int32_t(d.output_scanline));
        JSAMPROW rows[1] = {dst};
        jpeg_read_scanlines(&d, rows, 1);
        // RGB in place to the blue, green, red of a bitmap row.
        for (JDIMENSION x = 0; x < d.output_width; ++x)
            std::swap(dst[3 * x], dst[3 * x + 2]);
    }
    jpeg_finish_decompress(&d);
    return PLUGIN_OK;
}

std::int32_t run(Bytes jpeg, int minWidth, int minHeight, Picture* pic, int* width, int* height) {
    if (jpeg.size < 4 || jpeg.data[0] != 0xFF || jpeg.data[1] != 0xD8)
        return PLUGIN_ERR_CORRUPT;
    // Zeroed so that the destroy call below finds no memory manager to release when creation
    // itself fails.
    jpeg_decompress_struct d{};
    ErrorJump error{};
    d.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onError;
    error.manager.emit_message = onMessage;
    const std::int32_t r = decodeWith(d, error, jpeg, minWidth, minHeight, pic);
    if (r == PLUGIN_OK && width != nullptr) {
        *width = int(d.image_width);
        *height = int(d.image_height);
    }
    jpeg_destroy_decompress(&d);
    return r;
}

} // namespace

std::int32_t decodeJpegPreview(Bytes jpeg, int minWidth, int minHeight, Picture& pic) {
    return run(jpeg, minWidth, minHeight, &pic, nullptr, nullptr);
}

bool jpegPreviewSize(Bytes jpeg, int& width, int& height) {
    return run(jpeg, 0, 0, nullptr, &width, &height) == PLUGIN_OK;
}

} // namespace plugin
