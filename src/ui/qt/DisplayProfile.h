#pragma once
// The display's colour profile: the X root window's _ICC_PROFILE property, which the desktop's
// colour manager sets. The image window and the thumbnail window present their sRGB surfaces
// converted to it; without one they present them as they are.
#include "platform/Surface.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

namespace ui {

// The property's bytes as the root window holds them now; empty without one, or off X11.
std::vector<std::uint8_t> rootWindowProfile();

// The part `area` of a surface in the display's profile, read anew on each call so that a change
// shows at the next drawing; a null image when the display has no profile (or sRGB's).
QImage inDisplayProfile(const platform::Surface& surface, QRect area);

} // namespace ui
