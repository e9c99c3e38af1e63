#pragma once
// The bitmap table entries the thumbnail window draws.
#include "core/Bitmaps.h"

namespace thumbs {
using namespace bitmaps;
}
