/*
 * Draws small pictures as one colour code per pixel, stored row by row. fromPixelMap turns a text
 * map into such a canvas and stops on malformed art, the drawing methods build boxes and edges out
 * of clipped rectangles, and greyed derives the unavailable look from a finished picture. Codes
 * become real colours only when a caller looks them up.
 */
#include "ui/resources/CodeCanvas.h"

#include "ui/resources/Resources.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace ui::resources {

namespace {

constexpr std::uint8_t kBlack = 0, kGrey = 1, kFace = 14, kWhite = 15;

// Red is the lowest byte of a ColorRef. The weights add up to 1000, so the result runs from 0 to
// 255.
int luminance(platform::ColorRef c) {
    const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
    return (299 * r + 587 * g + 114 * b) / 1000;
}

std::uint8_t codeOfDigit(char c, std::uint8_t background, std::string_view name) {
    if (c == '.')
        return background;
    if (c >= '0' && c <= '9')
        return std::uint8_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return std::uint8_t(c - 'A' + 10);
    throw std::logic_error("bad pixel in map " + std::string(name));
}

} // namespace

// Points outside are ignored, which lets greyed cast shadows past the edge; at() has no such
// check.
void CodeCanvas::set(int x, int y, std::uint8_t code) {
    if (x >= 0 && y >= 0 && x < width && y < height)
        codes[std::size_t(y) * width + x] = code;
}

void CodeCanvas::fillRect(int x0, int y0, int x1, int y1, std::uint8_t code) {
    for (int y = std::max(y0, 0); y <= std::min(y1, height - 1); ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, width - 1); ++x)
            codes[std::size_t(y) * width + x] = code;
}

void CodeCanvas::frame(int x0, int y0, int x1, int y1, std::uint8_t topLeft,
                       std::uint8_t bottomRight) {
    // The top and left edges stop one pixel short, so the top right and bottom left corners keep
    // the bottomRight colour.
    fillRect(x0, y1, x1, y1, bottomRight);
    fillRect(x1, y0, x1, y1, bottomRight);
    fillRect(x0, y0, x1 - 1, y0, topLeft);
    fillRect(x0, y0, x0, y1 - 1, topLeft);
}

void CodeCanvas::etchedFrame(int x0, int y0, int x1, int y1) {
    // White goes first, so that grey wins where the two outlines cross.
    frame(x0 + 1, y0 + 1, x1 + 1, y1 + 1, kWhite, kWhite);
    frame(x0, y0, x1, y1, kGrey, kGrey);
}

void CodeCanvas::sunkenBox(int x0, int y0, int x1, int y1) {
    fillRect(x0, y0, x1, y1, kWhite);
    frame(x0, y0, x1, y1, kGrey, kWhite);
    frame(x0 + 1, y0 + 1, x1 - 1, y1 - 1, kBlack, kFace);
}

CodeCanvas fromPixelMap(const PixelMap& map, std::uint8_t background) {
    if (map.rows.size() != std::size_t(map.height))
        throw std::logic_error("wrong row count in map " + std::string(map.name));
    CodeCanvas canvas(map.width, map.height, background);
    for (int y = 0; y < map.height; ++y) {
        const std::string_view row = map.rows[std::size_t(y)];
        if (row.size() != std::size_t(map.width))
            throw std::logic_error("wrong row width in map " + std::string(map.name));
        for (int x = 0; x < map.width; ++x)
            canvas.set(x, y, codeOfDigit(row[std::size_t(x)], background, map.name));
    }
    return canvas;
}

CodeCanvas greyed(const CodeCanvas& normal, std::uint8_t background) {
    auto dark = [&](int x, int y) {
        const std::uint8_t code = normal.at(x, y);
        return code != background && luminance(colourOfCode(code)) < 160;
    };
    CodeCanvas out(normal.width, normal.height, background);
    // All shadows are laid down before any grey. In a single pass, the shadow of one pixel would
    // overwrite its dark neighbour down and right.
    for (int y = 0; y < normal.height; ++y)
        for (int x = 0; x < normal.width; ++x)
            if (dark(x, y))
                out.set(x + 1, y + 1, kWhite);
    for (int y = 0; y < normal.height; ++y)
        for (int x = 0; x < normal.width; ++x)
            if (dark(x, y))
                out.set(x, y, kGrey);
    return out;
}

} // namespace ui::resources
