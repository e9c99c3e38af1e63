#pragma once
// The thumbnail page's side of the decode-ahead: which files it asks for, and taking one.
#include <functional>

struct App;

namespace thumbs {

// Plans the files of page PageNumber, then of the next page, that the workers decode (JPEG, PNG,
// GIF, and formats of thread-safe plug-ins that make thumbnails), making the decode-ahead first
// when there is none and DecodeWorkers allows one.
void planPageDecodes(App& app);

// Loads ImageList entry idx for its cell from the decode-ahead when it has one for the entry's
// format, as LOADBYREC would (slot 0, the pixel buffer, the load failure flag); false when the
// entry is left to LOADBYREC.
bool takePageDecode(App& app, int idx);

// For a file the page's thread decodes itself from now (one left to LOADBYREC): true once the
// file's or the page's time is spent, to stop its decode with (imglib::StopWhen).
std::function<bool()> pageDecodeLate(App& app);

} // namespace thumbs
