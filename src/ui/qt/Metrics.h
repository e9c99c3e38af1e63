#pragma once
// The system metrics of our windows. Outer rectangles are computed from client rectangles with
// these values (not taken from the window manager's real frame), so position arithmetic done
// with them always lands on the true client coordinates.
namespace ui::metrics {

constexpr int kFrame = 4;    // frame width and height
constexpr int kCaption = 23; // caption height
constexpr int kMenu = 20;    // menu bar height (one row)
constexpr int kMenuFontPixels = 12;

} // namespace ui::metrics
