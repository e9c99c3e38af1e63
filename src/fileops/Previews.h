#pragma once
// The pictures of the confirmation window: the 60 x 50 previews in their sunken frames and the
// actual-size views built from the FORM2 template.
#include "ui/Types.h"

#include <string>

struct App;

namespace fileops {

// The two-pixel sunken frame around a 64 x 54 preview box.
void drawSunkenFrame(App& app, ui::Handle box);

// Clears the box, draws its frame and the file scaled to fit 60 x 50 (never enlarged) at (2, 2).
// Answers the decoded pixel size, 0 x 0 when the file cannot be decoded.
ui::Size drawPreview(App& app, ui::Handle box, const std::string& path);

// A window from FORM2 showing the file unscaled, titled with its path; size is the decoded
// size (a file that cannot be decoded gets an empty white window).
ui::Handle openActualSizeView(App& app, const std::string& path, ui::Size size);

// Decodes path into slot 0 and the pixel buffer; false when it cannot be decoded.
bool decode(App& app, const std::string& path, int purpose);

// Draws the decoded image scaled to w x h at (x, y) of target (scratch slots 3 and 2).
void drawDecoded(App& app, ui::Handle target, int x, int y, int w, int h);

} // namespace fileops
