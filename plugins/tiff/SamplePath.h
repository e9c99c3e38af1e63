#pragma once
// The layouts the plug-in reads itself, sample by sample: grey, palette, RGB and CMYK pictures of
// any integer depth from 1 to 32 bits (signed or not) and of 16-, 24-, 32- and 64-bit floating
// point, contiguous or in separate planes, in strips or tiles, with any compression libtiff
// decodes, with or without an alpha sample. libtiff's RGBA interface knows only some of these
// depths, and lays grey with alpha wrongly on white.
#include "tiff/TiffFile.h"
#include "tiff/UprightRows.h"

namespace plugin::tiff {

// Whether the first directory is of a layout readSamples reads.
bool samplesReadable(TIFF* t);

// Reads the stored w x h picture of such a layout, laid on white where it is transparent.
std::int32_t readSamples(TIFF* t, std::uint32_t w, std::uint32_t h, UprightRows& out,
                         Progress& progress);

} // namespace plugin::tiff
