#pragma once
// The bitmap resources of the user interface, drawn by our own code. Every 4-bit resource holds
// one colour code per pixel (the codes of the drawing primitives, resolved through
// ui::colourOfCode); its surface holds the same picture as 0xFFRRGGBB pixels.
#include "platform/Surface.h"
#include "ui/ColourTable.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace ui::resources {

enum class LabelAlign { Left, Centre, Right }; // x is the left edge, the centre or the right edge

// A text that belongs to a resource; the toolkit draws it into the bitmap object when it loads
// the resource. y is the top of the text line.
struct ResourceLabel {
    int x = 0;
    int y = 0;
    std::string_view text; // UTF-8
    std::string_view fontName;
    int pixelSize = 0;
    bool bold = false;
    platform::ColorRef colour = 0;
    LabelAlign align = LabelAlign::Left;
};

struct ResourceBitmap {
    std::string_view name; // as the table spells it; looked up without regard to case
    int width = 0;
    int height = 0;
    int bitCount = 4;                // 4 or 24
    std::vector<std::uint8_t> codes; // 4-bit only: colour codes, rows top-down
    platform::Surface surface;       // the picture, rows top-down
    std::vector<ResourceLabel> labels;
    int transparentCode = -1; // window icons: the code of the pixels outside the shape
};

// The resource of that name (A-Z folded), or nullptr.
const ResourceBitmap* findResource(std::string_view name);
// Every resource, built once on first use.
const std::vector<ResourceBitmap>& allResources();

} // namespace ui::resources
