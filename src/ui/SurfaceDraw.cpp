/*
 * Draws lines, rectangles, block copies and scaled pictures straight into the pixel rows of a
 * surface, keeping no state between calls. Lines and outlines go through plot, which tests each
 * pixel against the surface; fills, copies and scaling clip their ranges first and then write row
 * by row. Except in plain block copies, apply combines the pixels.
 */
#include "ui/SurfaceDraw.h"

#include "platform/LinePixels.h"

#include <algorithm>

namespace ui::draw {

namespace {

// Xor leaves the target's top byte as it was, since the mask clears that byte of the source; Copy
// forces it to 0xFF.
inline void apply(Pixel& dst, Pixel src, DrawMode mode) {
    dst = mode == DrawMode::Xor ? (dst ^ (src & 0x00FFFFFFu)) : (src | 0xFF000000u);
}

} // namespace

void plot(Surface& s, int x, int y, Pixel p, DrawMode mode) {
    if (s.contains(x, y))
        apply(s.row(y)[x], p, mode);
}

void line(Surface& s, Point a, Point b, Pixel p, DrawMode mode) {
    platform::forLinePixels(a.x, a.y, b.x, b.y, [&](int x, int y) { plot(s, x, y, p, mode); });
}

void polyline(Surface& s, const std::vector<Point>& points, Pixel p, DrawMode mode) {
    for (std::size_t i = 1; i < points.size(); ++i)
        line(s, points[i - 1], points[i], p, mode);
}

void rectOutline(Surface& s, Point a, Point b, Pixel p, DrawMode mode) {
    int l = std::min(a.x, b.x), r = std::max(a.x, b.x);
    int t = std::min(a.y, b.y), btm = std::max(a.y, b.y);
    // With no width or height, opposite sides share their pixels, and under Xor the second plot
    // would undo the first.
    if (l == r || t == btm) {
        fillRect(s, {l, t}, {r, btm}, p, mode);
        return;
    }
    for (int x = l; x <= r; ++x) {
        plot(s, x, t, p, mode);
        plot(s, x, btm, p, mode);
    }
    for (int y = t + 1; y < btm; ++y) {
        plot(s, l, y, p, mode);
        plot(s, r, y, p, mode);
    }
}

void fillRect(Surface& s, Point a, Point b, Pixel p, DrawMode mode) {
    // A rectangle wholly outside gives an empty range: x from 12 to 15 at width 10 makes l 12 and
    // r 9.
    int l = std::max(std::min(a.x, b.x), 0), r = std::min(std::max(a.x, b.x), s.width - 1);
    int t = std::max(std::min(a.y, b.y), 0), btm = std::min(std::max(a.y, b.y), s.height - 1);
    for (int y = t; y <= btm; ++y) {
        Pixel* row = s.row(y);
        for (int x = l; x <= r; ++x)
            apply(row[x], p, mode);
    }
}

void blit(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
          DrawMode mode) {
    // Clip against the source, then against the destination.
    if (sx < 0) {
        // For example, sx = -3 with w = 10 and dx = 5 becomes sx = 0, w = 7, dx = 8.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    w = std::min({w, src.width - sx, dst.width - dx});
    h = std::min({h, src.height - sy, dst.height - dy});
    if (w <= 0 || h <= 0)
        return;
    if (&src == &dst) { // overlapping areas: copy the source part out first
        Surface part(w, h);
        // Copy mode here, so that the caller's mode is applied just once, by the second call.
        blit(part, 0, 0, w, h, src, sx, sy, DrawMode::Copy);
        blit(dst, dx, dy, w, h, part, 0, 0, mode);
        return;
    }
    for (int y = 0; y < h; ++y) {
        const Pixel* from = src.row(sy + y) + sx;
        Pixel* to = dst.row(dy + y) + dx;
        if (mode == DrawMode::Copy) {
            std::copy(from, from + w, to);
            continue;
        }
        for (int x = 0; x < w; ++x)
            apply(to[x], from[x], mode);
    }
}

void stretch(Surface& dst, Rect to, const Surface& src, DrawMode mode) {
    if (to.w <= 0 || to.h <= 0 || src.width <= 0 || src.height <= 0)
        return;
    int x0 = std::max(to.x, 0), x1 = std::min(to.right(), dst.width);
    int y0 = std::max(to.y, 0), y1 = std::min(to.bottom(), dst.height);
    for (int y = y0; y < y1; ++y) {
        // Measured from the unclipped to.y, so clipping doesn't shift the picture; 2 source rows
        // over 4 give 0, 0, 1, 1.
        int syy = int((long long)(y - to.y) * src.height / to.h);
        const Pixel* from = src.row(syy);
        Pixel* row = dst.row(y);
        for (int x = x0; x < x1; ++x)
            apply(row[x], from[(long long)(x - to.x) * src.width / to.w], mode);
    }
}

} // namespace ui::draw
