#pragma once
// State of the imaging subsystem: field names as the system documents them.
#include "imaging/LoadState.h"
#include "imaging/SlotTables.h"

struct ImagingState {
    // Slots, pixel buffer, palettes as data, scaling and page globals (slots, BMP, drawing).
    imaging::SlotTables Slots;
    imaging::LoadGlobals Load;
    imaging::DrawGlobals Draw;

    // ---- Load dispatch and plug-in adapter: their own fields go below this line. ----
    imaging::LoadState Loader;
};
