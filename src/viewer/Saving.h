#pragma once
// Saving the picture a window shows: the save-name dialog, the conversion of a slot into the
// format the target's extension names, and the save commands of the image and thumbnail windows.
// The save name is CoreState::ImageFilePath ("*.bmp" at start-up); the conversion slot is
// ViewerState::ConversionSlot.
#include <string>

struct App;

enum class SaveOutcome {
    Written,          // the file holds the picture
    NotAnImageFormat, // the extension is none of .bmp .dib .jpg .jpeg .png .gif: nothing written
    GivenUp,          // a file or device failure the user did not retry
    Failed            // the file system or the image library refused; nothing written
};

// Which writer an extension (first "." of the file name onwards, any case) selects.
enum class SaveFormat { None, Bitmap, Jpeg, Png, Gif };
SaveFormat saveFormatOf(const std::string& path);

// The save dialog "名前を付けて保存" with the four filters, proposing the save name. Sets
// CommandCode to 85 and the save name to the choice, or CommandCode to 0 when cancelled.
void NAMESUB(App& app);

// Writes the conversion slot (its description and pixel string) to the save name. File and
// device failures go to the error handler, which may retry them; a target is never left
// half-written. Shows no message.
SaveOutcome SAVECONVERT(App& app);

// The same conversion without the error handler: file-system failures throw
// platform::PlatformError. For callers without a window (the command-line tool).
SaveOutcome writeConversion(App& app);

// Tells the user why a save wrote nothing (owner: the window that asked). Nothing for Written
// and GivenUp (the error handler has spoken).
void reportSave(App& app, int window, SaveOutcome outcome);

// Command 61: the picture as shown, over the file it came from; the save name is kept.
void OVERWRITESHOWN(App& app);
// Command 62: the picture as shown, under a name from the dialog; the window then carries that
// name as its path and title.
void SAVEASSHOWN(App& app);
// Command 51: the thumbnail window's last page capture (slot 4) under a name from the dialog.
void SAVEPAGE(App& app);
