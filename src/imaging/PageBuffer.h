#pragma once
// The thumbnail page buffer (slot 2) and the capture of the thumbnail window (slot 4).
#include "core/App.h"

namespace imaging {

// Window drawing-context entries held while the buffers are made.
inline constexpr int PageDcEntry = 2;
inline constexpr int CaptureDcEntry = 4;

// Creates and clears slot 2's page buffer of PageWidth x PageHeight (a 16-bit description, its
// pixel string, an off-screen bitmap and memory context) and, in thumbnail view, shows it in
// the thumbnail window at (MarginX, MarginY). The window's drawing context stays held in entry
// 2 until releasePageBuffer.
void PAGEBUFFER(App& app);

// Deletes slot 2's bitmap and memory context and releases the drawing context of entry 2.
void releasePageBuffer(App& app);

// Copies CaptureWidth x CaptureHeight pixels of the thumbnail window, from 96 pixels right of
// the client area's left edge, into slot 4's description (at the screen depth) and pixel
// string.
void PAGECAPTURE(App& app);

} // namespace imaging
