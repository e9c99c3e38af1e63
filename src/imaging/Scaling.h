#pragma once
// Scaling and drawing of the current image: nearest-neighbour scaling in two passes over
// off-screen bitmaps (whole columns, then whole rows). The callers set the globals of
// ImagingState::Draw (target window, W, H, X0, Y0, PX, PY, k, d, new-image flag) first.
#include "core/App.h"

namespace imaging {

// Slot 1 := slot 0 (description and logical palette), sized W x H, at least 16 bits.
void prepareTarget(App& app);

// Draws the current image as a thumbnail into the page buffer (slot 2) and, on screens that
// are not 8-bit, row by row into the target window. Uses the current entry's bitmap fields as
// scratch; leaves no bitmap behind.
void THUMBSCALE(App& app);
// Draws the cached thumbnail of slot 1 (description and pixel string) into the page buffer.
void THUMBBLIT(App& app);
// Scales source slot k into slot d and copies it into the target window; reads it back into
// the pixel buffer when k is 3 (or k is 0 on an 8-bit screen). With d = 0 it puts slot k's
// full-size picture on the clipboard instead. k = 0 keeps slot 0's and slot d's bitmaps.
void VIEWSCALE(App& app);

void THUMBDRAW(App& app);  // prepareTarget, THUMBSCALE
void VIEWDRAW(App& app);   // prepareTarget, VIEWSCALE
void VIEWREDRAW(App& app); // VIEWSCALE with the factors of the last call
// VIEWDRAW of a new picture from slot 0 into slot 5 that, shown reduced, is sampled straight
// from the pixel buffer, leaving slot 0's bitmap to KEEPVIEWSOURCE.
void VIEWDRAWFIRST(App& app);
// LOADBYNAME, then VIEWDRAW unless the load failed.
void LOADVIEW(App& app);

// Deletes slot s's off-screen bitmap and memory context (when there are any).
void releaseSlotBitmap(App& app, int s);
// Slot 0's bitmap from the pixel buffer after VIEWDRAWFIRST drew without it, in
// Draw.TargetWindow's context; nothing when it exists.
void KEEPVIEWSOURCE(App& app);

} // namespace imaging
