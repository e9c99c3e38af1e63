#pragma once
// Bitmap files for the toolkit's bitmap objects.
#include "platform/Files.h"
#include "platform/Surface.h"

#include <optional>
#include <string>

namespace ui {

// Any picture file Qt can read (bitmap files of every depth included); nullopt when the file is
// missing, unreadable or implausibly large.
std::optional<platform::Surface> readBitmapFile(const std::string& path);

// A 24-bit bottom-up bitmap file, replaced atomically; throws platform::PlatformError.
void writeBitmapFile24(const platform::Surface& s, const std::string& path,
                       platform::Durability durability);

// A PNG file with the surface's alpha (0xAARRGGBB pixels), replaced atomically; throws
// platform::PlatformError.
void writePngFile(const platform::Surface& s, const std::string& path);

} // namespace ui
