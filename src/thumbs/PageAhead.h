#pragma once
// The thumbnail page's side of the decode-ahead: which files it asks for, and taking one.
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

} // namespace thumbs
