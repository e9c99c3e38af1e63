#pragma once
// Palette routines of the slots. They matter only on screens with 8 bits per pixel; there the
// drawing layer keeps palettes as data, so no colour is remapped through them. A palette that
// cannot be created, selected or realised in ten attempts ends the program (a PlatformError
// for the error handler's fatal path).
#include "core/App.h"

namespace imaging {

// True when the screen works through palettes.
bool palettedScreen(const App& app);

// Creates slot p's platform palette from its logical palette (version 0x300, 256 entries).
void PALCREATE(App& app, int p);
// Copies slot p's logical palette entries into its palette entry copy.
void PALFILL(App& app, int p);
// Selects slot p's palette into slot p's memory context (background) and realises it.
void PALSELECT(App& app, int p);
// Unrealise, PALFILL, set all 256 entries; then PALSELECT when `select` is true.
void paletteRefresh(App& app, int p, bool select);
// Selects slot p's palette into a window's drawing context (foreground) and realises it.
void selectIntoWindow(App& app, int p, platform::Handle windowDc);

// Reads the system palette into the system colour table and gives it to slot p as logical
// palette and as colour table (blue, green, red, flags).
void takeSystemPalette(App& app, platform::Handle dc, int p);

} // namespace imaging
