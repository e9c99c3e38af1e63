#pragma once
// Colours shared by resources that are drawn over one another.
#include "platform/Surface.h"

namespace ui::resources {

// The left end of the plug-in notice banner (VADODO1), where the plug-in picture stands.
inline constexpr platform::ColorRef kNoticeBannerColour = 0xF0D0B8;
// The information list's background before the user picks another one.
inline constexpr platform::ColorRef kListBackColour = 0xF0F0F0;

} // namespace ui::resources
