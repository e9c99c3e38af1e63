#pragma once
// The program's icon for the desktop (menus, file managers, the task bar), drawn from the folder
// window's own pixel art at each size the icon theme asks for: every size is its art scaled by a
// whole number, centred where the size is not a multiple, so that no size is a blurred copy.
#include "platform/Surface.h"

#include <array>

namespace ui::resources {

inline constexpr std::array<int, 8> kAppIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// A size × size picture as 0xAARRGGBB pixels; the pixels around the shape are transparent (0).
platform::Surface appIcon(int size);

} // namespace ui::resources
