#pragma once
// Layouts the plug-in does not read sample by sample (YCbCr, subsampled or in JPEG, CIE L*a*b*,
// LogLuv and the like) through libtiff's own RGBA interface, which converts them to colours.
#include "tiff/TiffFile.h"
#include "tiff/UprightRows.h"

namespace plugin::tiff {

// Reads the stored w x h picture in bands of whole strips or tiles, laid on white where it is
// transparent. PLUGIN_OK or a PLUGIN_ERR_ value (PLUGIN_ERR_UNSUPPORTED for what libtiff
// cannot convert either).
std::int32_t readRgba(TIFF* t, std::uint32_t w, std::uint32_t h, UprightRows& out,
                      Progress& progress);

} // namespace plugin::tiff
