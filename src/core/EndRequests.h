#pragma once
// Ends that come from outside the windows: a logout, Ctrl+C or a closed terminal (SIGTERM, SIGINT,
// SIGHUP), and a display connection that breaks.

struct App;

// From now on an end signal counts as the folder window's close: open dialogs and menus are
// cancelled, EndRequested is set and the close is posted, so that the main loop runs EXITAPP.
void catchEndRequests(App& app);

// The orderly end at once once an end signal has arrived (EXITAPP). The program's own waits call
// it, so that no loop kept going by a resting pointer or a held button holds the end back.
void endIfRequested(App& app);

// The orderly end as far as it goes without a display, when the window system's connection has
// ended the process: the selection saved, edit folders and work files removed. No message can be
// shown, so a file failure is passed over.
void endWithoutDisplay(App& app);
