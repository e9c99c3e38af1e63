#pragma once
// How the delete commands remove a file: into the desktop's Trash, so that a slip of the Del key
// loses nothing; where no trash can take it, for good once the user agreed (one question per
// delete operation).
#include <string>

struct App;

enum class TrashStep {
    Trashed,   // the file lies in the Trash (or was gone already)
    Permanent, // delete for good: the user agreed, or the file's folder refuses any change (the
               // deletion then reports why)
    Kept,      // no trash could take it and the user kept it
    GaveUp,    // a device failure was given up at the error handler's question
};

// Forgets the answer about deleting for good: a new delete operation asks again.
void RESETPERMANENT(App& app);

// Moves the file into the Trash; device failures go to the error handler (Retry tries again).
TrashStep TRASHFILE(App& app, const std::string& path);
