#pragma once
// PNG files that carry text chunks beside a small true-colour picture: the form of the shared
// thumbnail cache. Safe to call from any thread.
#include "imglib/ImgLib.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace imglib {

// Keys and texts in file order (tEXt, zTXt and iTXt; iTXt texts are UTF-8).
using TextChunks = std::vector<std::pair<std::string, std::string>>;

// Rows top-down of blue, green, red triples, tightly packed.
struct BgrPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width x height x 3
};

// The picture as an 8-bit RGB PNG whose text chunks precede the image data, quickly
// compressed. 0, or ErrUnsupported for an empty or inconsistent picture or a key libpng refuses.
Status encodePngWithText(const BgrPicture& picture, const TextChunks& texts,
                         std::vector<std::uint8_t>& out);

// Reads a PNG whose sides are at most maxSide: every text chunk (before and after the image
// data) and the picture as blue, green, red (palette and grey expanded, 16-bit samples reduced,
// alpha composited onto white). 0, ErrOpen, ErrBadData or ErrTooLarge.
Status decodePngWithText(const std::string& fileName, int maxSide, BgrPicture& picture,
                         TextChunks& texts);

} // namespace imglib
