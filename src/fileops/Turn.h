#pragma once
// Turning a picture file in place: a JPEG without loss, replaced by a complete, flushed new file
// under the same name, so that its comment (kept by path) stays with it. The new file takes a
// new modification time, by which every cached thumbnail of it is known to be old.
#include "imglib/Turn.h"

#include <optional>
#include <string>

// Turns the file; the reason, in the user's words, when it is refused (the file is then as it
// was). Failures of the file system throw platform::PlatformError.
std::optional<std::string> turnFile(const std::string& path, imglib::Turn turn);

struct App;

// Turn commands in the order of their codes: right, left, flip.
imglib::Turn turnOfCommand(int index);

// The image window's turn: the shown file turned and shown again; a refusal is told.
void TURNSHOWN(App& app, imglib::Turn turn);

// The thumbnail window's turn: every marked file turned, a refusal told for each, then the
// page drawn again. Nothing when none is marked.
void TURNMARKED(App& app, imglib::Turn turn);
