#pragma once
// AVIF through libavif (dav1d inside): the first picture of a file or of an image sequence,
// with its crop, rotation and mirroring applied, as a 24-bit picture; transparency stands on
// white. libavif reads what libheif does not (sequences, monochrome with limited range, grid
// cells in their listed order) and is the quicker of the two.
#include "common/Plugin.h"

namespace plugin::avif {

// Whether the file type box names AVIF as the main or a compatible brand.
bool isAvif(const std::uint8_t* head, std::size_t bytes);

std::int32_t info(Bytes in, PluginPictureInfo& out);
// The decode runs on up to `threads` threads, the caller's own included. With a thumbnail's
// minWidth x minHeight an upright picture comes reduced as reduceFor would reduce it.
std::int32_t decode(Bytes in, Picture& pic, unsigned threads, int minWidth = 0, int minHeight = 0);

// About what decode holds for a thumbnail reduced k times (1 for the whole picture): the
// decoder's planes, and the RGB picture where the thumbnail does not come from the planes.
std::uint64_t thumbnailCost(Bytes in, int k);

} // namespace plugin::avif
