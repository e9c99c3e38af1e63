#pragma once
// Deleting image files: the marked entries of the thumbnail window, or the file shown in the
// image window. The delete commands move the files into the desktop's Trash.
#include <string>

struct App;

// How the deletion steps remove files: into the Trash (the delete commands), or for good (the end
// of a move, whose files are safe at their destination).
enum class Disposal { Trash, Unlink };

// Command 32: asks once, then deletes every entry whose mark is 1. Nothing when none is marked.
void DELETEMARKED(App& app);
// The deletion step of DELETEMARKED, without the question (the end of a move).
void DELETEMARKEDSTEP(App& app, Disposal how = Disposal::Unlink);

// Command 68: asks, then deletes the file shown in the image window.
void DELETESHOWN(App& app);
// The deletion step of DELETESHOWN for the file at path, without the question (the end of a move
// from the image window): the file and its list entry go, and the window shows it as deleted.
void DELETESHOWNSTEP(App& app, const std::string& path, Disposal how = Disposal::Unlink);

// Moves the file of ImageList entry i into the Trash and removes the entry; a read-only file is
// refused with a message and unmarked, and so is a file the user keeps when no trash takes it.
// Lowers FileOpsState::DeleteCount in every case; true when the file went.
bool DELETEENTRY(App& app, int i);

// The image window shows a deleted file: "（削除）" in its title, saving, moving, copying, deleting
// and "原画像に戻す" unavailable, and the navigation too when fewer than two entries remain.
void MARKSHOWNDELETED(App& app);
