#pragma once
// Start-up: everything the main loop needs, in the documented order.
#include <string>

struct App;
struct FileLocations;

// Runs the start-up steps up to the main loop; the folder list is loaded or searched and the
// remembered folder shown. With a path given the caller shows that path, whose folder makes the
// list; a missing list is then not searched for (SHOWSTART, should the path fail).
void STARTUP(App& app, const FileLocations& places, bool pathGiven = false);
// The same with every file in the program folder.
void STARTUP(App& app, const std::string& programFolder);

// Shows the folder at FolderIndex when the thumbnail window shows none yet.
void SHOWREMEMBERED(App& app);

// What a plain start shows: the remembered folder, or the whole-home search without a list.
void SHOWSTART(App& app);

// Loads the bitmap resources into the bitmap table and the corner bitmap table.
void LOADBITMAPS(App& app);

// Steps of start-up that the command-line companion runs too: the screen values with
// MaxClientWidth/MaxClientHeight, the initial colours, and the hidden notice window FORM4.
void SCREENVALUES(App& app);
void INITIALCOLOURS(App& app);
void NOTICEWINDOW(App& app);
