#pragma once
// The information window (window 7, form FORM7): the facts of one image file, a preview and its
// comment, which OK stores in the comment store.
struct App;
struct ImageEntry;

// Builds and shows the window for a copy of the entry; an open information window is closed
// first (a comment typed there and not confirmed is lost).
void INFOWINDOW(App& app, const ImageEntry& entry);
// The same for entry `index` of ImageList; nothing for an index outside the list.
void INFOWINDOW(App& app, int index);

// Button6 (command 28): stores the comment and closes. A store that refuses the comment shows
// why and leaves the window open.
void INFOOK(App& app);

// Button7 (command 29): detaches the controls and destroys window 7; nothing when it is closed.
void INFOCLOSE(App& app);

// FORM7_QUERYCLOSE (the close box): forgets the controls and the window, which then closes
// without storing anything.
void INFOQUERYCLOSE(App& app);

// True while window 7 exists.
bool infoWindowExists(const App& app);
