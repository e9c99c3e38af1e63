/*
 * Supplies libpng's callbacks: errors jump to the caller's setjmp, warnings are dropped, and
 * output is appended to the byte vector set as io pointer.
 */
#include "imglib/PngSupport.h"

#include <new>

namespace imglib::png {

void fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool failed = false; // png_error must not leave from inside the catch
    try {
        // Grows behind whatever the vector already holds.
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

} // namespace imglib::png
