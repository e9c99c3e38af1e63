#pragma once
// Where the main loop reaches the Parts of every window: the handlers of the command codes, the
// Enter-key actions of the edit boxes, the image window's repaint and the hover table.

struct App;

// The handler of one command code; codes without a handler do nothing.
void RUNCOMMAND(App& app, int code);

// Enter in the page box EDIT1, in the size boxes EDIT2/EDIT3, in EDIT5/EDIT6 of the image window,
// and in the rename box EDIT7.
void THUMBPAGEBOX(App& app);
void THUMBSIZEBOXES(App& app);
void IMAGESIZEBOXES(App& app);
void RENAMEENTER(App& app);

// Reacts to the window under the pointer.
void HOVER(App& app);
