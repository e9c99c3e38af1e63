#pragma once
// Taking windows down: the end of the program and the closing of the thumbnail and image windows.

struct App;

// Selection save, release of every drawing handle, work files deleted, then the program ends
// (throws ProgramEnd).
[[noreturn]] void EXITAPP(App& app);

// Releases the memory contexts and bitmaps held by every ImageList entry.
void RELEASEENTRIES(App& app);

void CLOSETHUMBS(App& app);
void CLOSEIMAGE(App& app);

// Memory contexts and bitmaps of slots 10 and 11 (the hover frame strips).
void releaseHoverFrames(App& app);
// The image window's slots 0 and 5.
void releaseImageSlots(App& app);
// "WK@IN_F1.BMP", "WK@OT_F1.BMP" and "user@example.com", each only when present, then the
// private work folder that held them (every end of the program runs this).
void deleteWorkFiles(App& app);
