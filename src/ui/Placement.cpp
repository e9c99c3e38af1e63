#include "ui/Placement.h"

#include <algorithm>

namespace ui {

Point keepTitleOnScreen(Rect r, Rect area) {
    if (r.w <= area.w && r.h <= area.h)
        return {r.x, r.y};
    const auto inside = [](int at, int size, int start, int length) {
        return std::clamp(at, start, std::max(start, start + length - size));
    };
    return {inside(r.x, r.w, area.x, area.w), inside(r.y, r.h, area.y, area.h)};
}

} // namespace ui
