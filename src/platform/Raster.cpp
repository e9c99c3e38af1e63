/*
 * Computes drawing results directly on rows of 32-bit pixels. Rectangle calls first normalise or
 * clip their coordinates, then work row by row: pens combine the destination with a Mix, while
 * patterns, blits and stretches end in ropSpan, which applies a ternary code to one span. Rows are
 * reached by pointer with no check of their own, so clipping has to come first. Blits and
 * stretches onto the same surface read from a copy taken beforehand.
 */
#include "platform/Raster.h"

#include "platform/DibPixels.h"
#include "platform/LinePixels.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform::raster {

namespace {

void mixSpan(const Mix& mix, Pixel* d, int n) {
    for (int i = 0; i < n; ++i)
        d[i] = mix(d[i]);
}

// Pixels of a wide line, collected first so that each is mixed once.
void wideLine(Surface& s, int ax, int ay, int bx, int by, int width, const Mix& mix) {
    // The brush reaches from lo to hi around each line pixel: -1 to 1 for width 3, -2 to 1 for
    // width 4.
    const int lo = -(width / 2), hi = (width - 1) / 2;
    const int left = std::min(ax, bx) + lo, top = std::min(ay, by) + lo;
    const int w = std::abs(bx - ax) + width, h = std::abs(by - ay) + width;
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(h));
    forLinePixels(ax, ay, bx, by, [&](int x, int y) {
        for (int oy = lo; oy <= hi; ++oy)
            for (int ox = lo; ox <= hi; ++ox) {
                // Doubled offsets keep the centre of an even brush in whole numbers. At width 4 a
                // corner gives 3 and 3, and 18 exceeds 16, so it is left out; at width 3 it gives
                // 8 against 9 and stays.
                const int ex = 2 * ox - lo - hi, ey = 2 * oy - lo - hi;
                if (ex * ex + ey * ey <= width * width)
                    mask[std::size_t(y + oy - top) * std::size_t(w) + std::size_t(x + ox - left)] =
                        1;
            }
    });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[std::size_t(y) * std::size_t(w) + std::size_t(x)] &&
                s.contains(left + x, top + y))
                s.row(top + y)[left + x] = mix(s.row(top + y)[left + x]);
}

} // namespace

void ropSpan(std::uint8_t code, Pixel* d, const Pixel* s, Pixel p, int n) {
    switch (code) {
    case 0xCC: // SRCCOPY
        std::copy_n(s, n, d);
        return;
    case 0x66: // SRCINVERT
        for (int i = 0; i < n; ++i)
            d[i] = (d[i] ^ s[i]) | Opaque;
        return;
    case 0x88: // SRCAND
        for (int i = 0; i < n; ++i)
            d[i] &= s[i];
        return;
    case 0xEE: // SRCPAINT
        for (int i = 0; i < n; ++i)
            d[i] |= s[i];
        return;
    case 0x33: // NOTSRCCOPY
        for (int i = 0; i < n; ++i)
            d[i] = ~s[i] | Opaque;
        return;
    case 0x55: // DSTINVERT
        for (int i = 0; i < n; ++i)
            d[i] = ~d[i] | Opaque;
        return;
    case 0xF0: // PATCOPY
        std::fill_n(d, n, p | Opaque);
        return;
    case 0x00: // BLACKNESS
        std::fill_n(d, n, Opaque);
        return;
    case 0xFF: // WHITENESS
        std::fill_n(d, n, 0xFFFFFFFFu);
        return;
    default:
        break;
    }
    Pixel m[4]; // per (S, D) combination, the result bits as a function of P
    // Bit 4 + sd is the result for P = 1 and bit sd the one for P = 0. Code 0xB8 gives p, p, 0 and
    // all ones, so the pattern shows where S is 0 and the destination stays where S is 1.
    for (int sd = 0; sd < 4; ++sd)
        m[sd] = ((code >> (4 + sd)) & 1 ? p : 0) | ((code >> sd) & 1 ? ~p : 0);
    for (int i = 0; i < n; ++i) {
        const Pixel sv = s[i], dv = d[i];
        d[i] =
            (~sv & ~dv & m[0]) | (~sv & dv & m[1]) | (sv & ~dv & m[2]) | (sv & dv & m[3]) | Opaque;
    }
}

// Compares the code bits for S = 1 with those for S = 0; the source matters when they differ. 0xF0
// gives 0x30 twice, so false; 0xCC gives 0x33 and 0, so true.
bool usesSource(std::uint8_t code) {
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// The left and top cuts come first because the right and bottom limits depend on the moved corner:
// x -3 and width 10 against w 5 become 0 and 7, then 5. Negative sizes count as empty.
bool clip(int& x, int& y, int& width, int& height, int w, int h) {
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, w - x);
    height = std::min(height, h - y);
    return width > 0 && height > 0;
}

void mixRect(Surface& s, int x, int y, int w, int h, const Mix& mix) {
    if (!clip(x, y, w, h, s.width, s.height))
        return;
    for (int r = y; r < y + h; ++r)
        mixSpan(mix, s.row(r) + x, w);
}

void penLine(Surface& s, int ax, int ay, int bx, int by, int width, const Mix& mix) {
    if (width <= 1) {
        forLinePixels(ax, ay, bx, by, [&](int x, int y) {
            if (s.contains(x, y))
                s.row(y)[x] = mix(s.row(y)[x]);
        });
    } else {
        wideLine(s, ax, ay, bx, by, width, mix);
    }
}

void patternRect(Surface& s, int x, int y, int width, int height, std::uint8_t code,
                 Pixel pattern) {
    // A rectangle at 10 with width -4 becomes one at 6 with width 4, so column 10 itself is not
    // covered.
    if (width < 0)
        x += width, width = -width;
    if (height < 0)
        y += height, height = -height;
    if (!clip(x, y, width, height, s.width, s.height))
        return;
    for (int r = y; r < y + height; ++r) {
        Pixel* row = s.row(r) + x;
        // The row stands in as source because the general case of ropSpan reads s[i] whatever the
        // code.
        ropSpan(code, row, row, pattern, width); // the source is unused
    }
}

void blitBlock(Surface& to, int x, int y, int width, int height, const Surface& from, int xSrc,
               int ySrc, std::uint8_t code, Pixel pattern) {
    // Clip to the destination, then to the source, moving both corners together.
    const int x0 = x, y0 = y;
    if (!clip(x, y, width, height, to.width, to.height))
        return;
    // If the destination moved from -3 to 0, the source column must skip 3 pixels as well.
    xSrc += x - x0;
    ySrc += y - y0;
    const int xs0 = xSrc, ys0 = ySrc;
    if (!clip(xSrc, ySrc, width, height, from.width, from.height))
        return;
    x += xSrc - xs0;
    y += ySrc - ys0;
    if (&to == &from) { // overlapping blocks: take the source first
        std::vector<Pixel> block(std::size_t(width) * std::size_t(height));
        for (int r = 0; r < height; ++r)
            std::copy_n(from.row(ySrc + r) + xSrc, width, block.data() + std::size_t(r) * width);
        for (int r = 0; r < height; ++r)
            ropSpan(code, to.row(y + r) + x, block.data() + std::size_t(r) * width, pattern, width);
        return;
    }
    forRowBands(height, std::size_t(width), [&](int first, int end) {
        for (int r = first; r < end; ++r)
            ropSpan(code, to.row(y + r) + x, from.row(ySrc + r) + xSrc, pattern, width);
    });
}

void stretch(const Surface& srcIn, int xs, int ys, int sw, int sh, Surface& dst, int xd, int yd,
             int dw, int dh, std::uint8_t code, Pixel pattern) {
    if (sw == 0 || sh == 0 || dw == 0 || dh == 0)
        return;
    const Surface copy = &srcIn == &dst ? srcIn : Surface();
    const Surface& src = &srcIn == &dst ? copy : srcIn;
    bool flipX = false, flipY = false;
    if (dw < 0) {
        xd += dw, dw = -dw, flipX = !flipX;
    }
    if (dh < 0) {
        yd += dh, dh = -dh, flipY = !flipY;
    }
    if (sw < 0) {
        xs += sw, sw = -sw, flipX = !flipX;
    }
    if (sh < 0) {
        ys += sh, sh = -sh, flipY = !flipY;
    }
    // The 64-bit product keeps large sizes from overflowing. With 8 source pixels on 4, i = 3
    // gives 6, or 1 when mirrored.
    const auto sourceOf = [](int i, int dn, int sn, bool flip) {
        const int u = int(std::int64_t(i) * sn / dn);
        return flip ? sn - 1 - u : u;
    };
    // Only the visible range is walked, yet the offsets still count from xd and yd, so clipping
    // does not change the scale.
    const int x0 = std::max(xd, 0), x1 = std::min<std::int64_t>(std::int64_t(xd) + dw, dst.width);
    const int y0 = std::max(yd, 0), y1 = std::min<std::int64_t>(std::int64_t(yd) + dh, dst.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    std::vector<int> columns(std::size_t(x1 - x0));
    for (int x = x0; x < x1; ++x)
        columns[std::size_t(x - x0)] = xs + sourceOf(x - xd, dw, sw, flipX);
    std::vector<Pixel> line(columns.size());
    for (int y = y0; y < y1; ++y) {
        const int sy = ys + sourceOf(y - yd, dh, sh, flipY);
        if (sy < 0 || sy >= src.height)
            continue;
        const Pixel* srow = src.row(sy);
        Pixel* drow = dst.row(y);
        int runStart = -1; // runs of columns that fall inside the source
        // One round past the last column counts as outside and so closes a run that reaches the
        // end.
        for (int i = 0; i <= int(columns.size()); ++i) {
            const bool inside = i < int(columns.size()) && columns[std::size_t(i)] >= 0 &&
                                columns[std::size_t(i)] < src.width;
            if (inside) {
                line[std::size_t(i)] = srow[columns[std::size_t(i)]];
                if (runStart < 0)
                    runStart = i;
            } else if (runStart >= 0) {
                ropSpan(code, drow + x0 + runStart, line.data() + runStart, pattern, i - runStart);
                runStart = -1;
            }
        }
    }
}

} // namespace platform::raster
