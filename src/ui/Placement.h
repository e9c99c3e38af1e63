#pragma once
// Where windows larger than the screen go.
#include "ui/Types.h"

namespace ui {

// The top-left corner for a window of the outer rectangle r: unchanged while it fits the work
// area; otherwise moved in so that its title bar and left edge lie in the area, as far right
// and down as its size lets it stay where it was.
Point keepTitleOnScreen(Rect r, Rect area);

} // namespace ui
