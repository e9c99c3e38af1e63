#pragma once
// Copying and moving image files into a folder the user picks, with the overwrite question of
// FORM6 and the actual-size views 30 and 31.
#include "platform/Files.h"

#include <string>

struct App;
struct ImageEntry;

inline constexpr const char* kModeCopy = "コピー";
inline constexpr const char* kModeMove = "移動";

enum class CopyResult { Cancelled, Done };

// Copies (mode kModeCopy) or moves (kModeMove) every entry of ImageList whose mark is not 0 into
// a folder chosen in the folder dialog; ownerWindow (3 or 5) owns the dialogs. A move only copies
// here: the marks tell MOVEFINISH which sources were copied (1) and which stay (2).
CopyResult COPYMOVE(App& app, const std::string& mode, int ownerWindow);

// The second half of a move from the thumbnail window: deletes the sources that were copied.
void MOVEFINISH(App& app);

// Commands 31 and 30 of the thumbnail window: copy, and move (COPYMOVE, then MOVEFINISH).
void COPYMARKED(App& app);
void MOVEMARKED(App& app);

// Commands 67 and 66 of the image window: the shown image alone.
void COPYSHOWN(App& app);
void MOVESHOWN(App& app);

// One line, a file name and the rest of the text, into the message box PICTURE7 of FORM6: in a
// font a few points smaller until it fits 380 pixels, then with the name cut in its middle. The
// line drawn.
std::string FITMESSAGE(App& app, const std::string& name, const std::string& rest);

// Opens or closes the actual-size view 30 (source) or 31 (destination) of the question shown.
void ORIGVIEW(App& app, int view, bool open);
// The close box of a view: closes the view in the foreground and unchecks its "原寸画像".
void ORIGVIEWCLOSE(App& app);

// The texts of FORM6: "640x480 , 123456バイト", "2005年3月7日9時5分0秒" (no padding) for the
// source, "2005年03月07日09時05分00秒" for an existing destination.
std::string sizeText(int width, int height, long long bytes);
std::string sourceDateText(const ImageEntry& e);
std::string destinationDateText(const platform::LocalTime& t);

// True when both paths name the same folder on disk: another spelling, a symbolic link, a bind
// mount, or the folder seen through another mount (a share mounted back, a FUSE passthrough),
// which device and inode numbers do not tell but seenThrough does.
bool sameFolder(const std::string& a, const std::string& b);

// True when a file made in folder b shows up in folder a under the same name. The probe file
// is removed again; a folder b one may not write gives false.
bool seenThrough(const std::string& a, const std::string& b);
