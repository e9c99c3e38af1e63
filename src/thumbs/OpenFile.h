#pragma once
// Opening an image file in the image window: by the open dialog, by name (a dropped file) or
// by ImageList entry.
#include <string>
#include <string_view>

struct App;

// "画像ファイル(*.BMP,…);ビットマップ ファイル(*.BMP,*.DIB);...;全てのファイル(*.*)": first every
// extension the program can show now (the image library's and the installed plug-ins').
std::string openFilterList(const App& app);

// The open-file dialog "画像ファイルのＯＰＥＮ", starting at the last opened file; the choice
// goes to OPENFILE.
void OPENDIALOG(App& app);

// Checks the file at path (an image extension, its plug-in, not empty) and shows it in the image
// window as OpenedEntry, without list navigation.
void OPENFILE(App& app, const std::string& path);

// Shows ImageList entry i in the image window, with navigation when the list has two or more.
void SHOWENTRY(App& app, int i);
