#pragma once
// The bitmap table entries the image window draws.
#include "core/Bitmaps.h"

namespace viewer {
using namespace bitmaps;
}
