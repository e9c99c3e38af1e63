#pragma once
// Turning a picture file in place: a JPEG without loss, replaced by a complete, flushed new file
// under the same name, so that its comment (kept by path) stays with it. The new file takes a
// new modification time, by which every cached thumbnail of it is known to be old.
#include "imglib/Turn.h"

#include <optional>
#include <string>

// Turns the file; the reason, in the user's words, when it is refused (the file is then as it
// was). Failures of the file system throw platform::PlatformError.
std::optional<std::string> turnFile(const std::string& path, imglib::Turn turn);
