#pragma once
#include <string>
// Start-up: everything the main loop needs, in the documented order.

struct App;

// Runs the start-up steps up to the main loop; the folder list is loaded or searched and the
// remembered folder shown. The program folder holds the work files and the delivered bitmaps.
void STARTUP(App& app, const std::string& programFolder);

// Loads the bitmap resources into the bitmap table and the corner bitmap table.
void LOADBITMAPS(App& app);

// Steps of start-up that the command-line companion runs too: the screen values with
// MaxClientWidth/MaxClientHeight, the initial colours, and the hidden notice window FORM4.
void SCREENVALUES(App& app);
void INITIALCOLOURS(App& app);
void NOTICEWINDOW(App& app);
