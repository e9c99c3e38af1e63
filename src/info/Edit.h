#pragma once
// External editing and printing: the picture goes to the paint program, and the edited picture
// comes back into the image window (the main loop watches an open edit on every pass); or it
// goes to the desktop's print system.
struct App;

enum EditMode : int {
    EditModeEdit = 1,       // the image as shown in FORM5, edited; holder OLECLIENT1
    EditModePrintImage = 2, // the same, printed
    EditModePrintPage = 3,  // the thumbnail window's page capture (slot 4), printed
};

// Mode 1 hands the picture to the paint program; the previous edit's object goes first. Editing
// a picture shown larger than 2000 pixels a side is refused ("加工中止"); without a paint program
// a message says so. Modes 2 and 3 print the picture after the print dialog (printer, page size
// and copies are the user's; without a printer it offers a PDF file); where there is neither a
// printer nor a file to print into, or when printing fails, "印刷中止" says so.
void EDITSTART(App& app, int mode);

// Command 80: the edited picture comes back into FORM5 at its edited size; the title and the
// file stay until the user saves. Nothing when no edit is open or the data hold no bitmap.
void EDITTAKEBACK(App& app);

// Main-loop step 7, every pass: reaps ended programs; while an edit is open, posts
// OLECLIENT1_UPDATED once the program has saved the copy completely.
void EDITWATCH(App& app);

// Main-loop step 9, every pass: once the program of an open edit has ended, takes back what it
// saved last and was not taken back yet, then ends the edit (the byte cleared, the object gone).
void EDITWATCHEND(App& app);

// Deletes the object of one mode; mode 1 also ends an open edit.
void releaseEditObject(App& app, int mode);
// All three objects and the folders of programs still running (the end of the program).
void releaseEditObjects(App& app);

// True while an external edit is open.
bool editOpen(const App& app);
