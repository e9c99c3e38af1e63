#pragma once
// State of the info subsystem: field names as the system documents them.
#include <string>

// The comment store keeps nothing between calls (its files are opened and closed within each
// call); it only needs to know the folder that holds its files.
struct CommentState {
    std::string folder; // the program folder, ending with "/": set at start-up
};

struct InfoState {
    CommentState comments;
};
