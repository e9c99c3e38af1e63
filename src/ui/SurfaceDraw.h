#pragma once
// Pixel-level drawing into 32-bit surfaces: the toolkit's drawing calls end here. Everything is
// clipped to the target; exclusive-or drawing touches every pixel once, so drawing twice restores.
#include "platform/Surface.h"
#include "ui/Toolkit.h"

#include <vector>

namespace ui::draw {

using platform::Pixel;
using platform::Surface;

void plot(Surface& s, int x, int y, Pixel p, DrawMode mode);
// Bresenham from a towards b; b itself is not drawn.
void line(Surface& s, Point a, Point b, Pixel p, DrawMode mode);
// Joins the points; every joint is drawn once and the last point not at all.
void polyline(Surface& s, const std::vector<Point>& points, Pixel p, DrawMode mode);
// Corners included; either corner may be the larger.
void rectOutline(Surface& s, Point a, Point b, Pixel p, DrawMode mode);
void fillRect(Surface& s, Point a, Point b, Pixel p, DrawMode mode);
void blit(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy,
          DrawMode mode);
// Nearest-neighbour scaling of the whole source into `to`.
void stretch(Surface& dst, Rect to, const Surface& src, DrawMode mode);

} // namespace ui::draw
