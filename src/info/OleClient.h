#pragma once
// Stand-in for the embedded-object holders OLECLIENT1 to OLECLIENT3. An object is a copy of a
// bitmap file in a private folder, opened in the paint program; it reports an update when the
// program has saved the copy completely; its native data are the edited picture as a bitmap
// file; it draws its presentation (the edited picture) at any size.
#include "info/EditProgram.h"
#include "info/EditState.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ui {
class Toolkit;
}

namespace info {

// The copy's file name for a server title: the title + ".bmp", shortened (at a character
// boundary) to what a file name may hold.
std::string objectFileName(const std::string& title);

// Creates the holder's object from a template file and opens it in the program. False when the
// program cannot be started (the holder then holds nothing). File-system failures throw
// platform::PlatformError, leaving a partly made object for deleteObject.
bool createObject(EditState& st, OleClient& c, const PaintProgram& program,
                  const std::string& templateFile, const std::string& title);

// Deletes the object and detaches the control. An object whose program still runs, or that
// holds a save not taken back, is kept among the released edits with its origin instead.
void deleteObject(EditState& st, OleClient& c, const EditOrigin& origin = {});

// The program of the object still runs.
bool serverRunning(OleClient& c);
// The copy holds a whole save that was not taken back yet.
bool savePending(const OleClient& c);

// Reaps released programs that have ended and removes the folders of the released edits that
// hold nothing more to take back.
void reapServers(EditState& st);

// The end of the program: removes the folders of released edits whose program has ended with
// nothing to take back. A program still running goes on saving into a folder that stays, and
// a save not taken back stays on disk.
void dropReleasedServers(EditState& st);

// True when the bytes are a whole picture file as far as the format shows: a bitmap file as
// long as its header says, a PNG up to its IEND chunk, a JPEG up to its end marker, a GIF up to
// its trailer. Other formats count as whole.
bool pictureFileComplete(std::span<const std::uint8_t> bytes);

// The copy exists and is a whole picture file.
bool copyComplete(const OleClient& c);

// The edited picture as a toolkit bitmap, or 0 when it cannot be read.
ui::Handle objectPicture(ui::Toolkit& tk, const OleClient& c);

// Native data of a picture: a complete 24-bit bitmap file with a 40-byte information header.
std::vector<std::uint8_t> nativeData(ui::Toolkit& tk, ui::Handle picture);

// A new toolkit bitmap of w x h holding the picture scaled to that size; 0 when it cannot be
// made.
ui::Handle drawPresentation(ui::Toolkit& tk, ui::Handle picture, int w, int h);

} // namespace info
