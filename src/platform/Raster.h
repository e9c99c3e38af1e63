#pragma once
// The raster kernels under the device layer's drawing calls: raster operations over spans and
// blocks, pen mixes, clipping, the nearest-neighbour stretch and pen lines. They work on surfaces
// and pixels alone and know nothing of DCs or drawing objects.
#include "platform/Surface.h"

#include <cstdint>

namespace platform::raster {

constexpr Pixel Opaque = 0xFF000000u;

// Ternary raster operation on a span: bit (P << 2 | S << 1 | D) of code gives the result bit.
void ropSpan(std::uint8_t code, Pixel* d, const Pixel* s, Pixel p, int n);
bool usesSource(std::uint8_t code);

// Binary mix mode of pens: bit (P << 1 | D) of mode - 1 gives the result bit.
struct Mix {
    Pixel whenSet = 0, whenClear = 0; // result bits where the destination bit is 1 / 0
    Mix(int mode, Pixel pen) {
        const int t = (mode - 1) & 15;
        whenSet = ((t & 8) ? pen : 0) | ((t & 2) ? ~pen : 0);
        whenClear = ((t & 4) ? pen : 0) | ((t & 1) ? ~pen : 0);
    }
    Pixel operator()(Pixel d) const { return (d & whenSet) | (~d & whenClear) | Opaque; }
};

// Clips a rectangle to [0, w) x [0, h); false when nothing is left.
bool clip(int& x, int& y, int& width, int& height, int w, int h);
void mixRect(Surface& s, int x, int y, int w, int h, const Mix& mix);
// A pen's line from a towards b (b left out), each pixel mixed once however wide the pen.
void penLine(Surface& s, int ax, int ay, int bx, int by, int width, const Mix& mix);

// The pattern alone over a rectangle (negative sizes count back from x, y).
void patternRect(Surface& s, int x, int y, int width, int height, std::uint8_t code, Pixel pattern);
// A block of `from` onto `to`, clipped to both; the same surface may overlap itself.
void blitBlock(Surface& to, int x, int y, int width, int height, const Surface& from, int xSrc,
               int ySrc, std::uint8_t code, Pixel pattern);
// Nearest-neighbour stretch of src's rectangle onto dst's; negative sizes mirror.
void stretch(const Surface& src, int xs, int ys, int sw, int sh, Surface& dst, int xd, int yd,
             int dw, int dh, std::uint8_t code, Pixel pattern);

} // namespace platform::raster
