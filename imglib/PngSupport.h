#pragma once
// The libpng callbacks both PNG readers and writers use: errors leave through longjmp,
// warnings are dropped, and encoded bytes are appended to a vector.
#include <cstdint>
#include <png.h>
#include <vector>

namespace imglib::png {

[[noreturn]] void fail(png_structp png, png_const_charp message);
void ignoreWarning(png_structp png, png_const_charp message);
// The write function for png_set_write_fn; its io pointer is a std::vector<std::uint8_t>.
void appendBytes(png_structp png, png_bytep data, png_size_t length);

} // namespace imglib::png
