#pragma once
// The output sizes of a HEIF file's derived pictures (grids and overlays), read from the file's
// boxes before libheif is given it: libheif takes a derived picture's memory by the size its
// description states, whatever the size the file declares for the picture.
#include "common/Picture.h"

namespace plugin::heif {

// False when a grid or overlay of the file states an output size beyond the plug-ins' limits,
// or has data that cannot be found; a file without the boxes that list items is left to libheif.
bool derivedSizesAllowed(Bytes in);

} // namespace plugin::heif
