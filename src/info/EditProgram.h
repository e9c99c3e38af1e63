#pragma once
// The paint program that edits bitmaps: the desktop's default application for bitmap files when
// it is an editor, else the first installed of a few paint programs.
#include "platform/DesktopEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace info {

struct PaintProgram {
    std::optional<platform::DesktopEntry> entry; // the program's desktop entry, if it has one
    std::string executable;                      // otherwise the program itself
};

// The default application of image/bmp (or its older names) when it can be started and its
// categories make it an editor (RasterGraphics or 2DGraphics, not Viewer), else the first of the
// known paint programs found by desktop entry or in PATH. nullopt when none is.
std::optional<PaintProgram> findPaintProgram();

// The argument vector that opens `file` in the program; nullopt when its Exec line is broken.
std::optional<std::vector<std::string>> paintCommand(const PaintProgram& program,
                                                     const std::string& file);

} // namespace info
