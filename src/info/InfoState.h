#pragma once
// State of the info subsystem: field names as the system documents them.
#include "folders/FolderState.h"
#include "imaging/PluginNotice.h"
#include "info/EditState.h"

#include <chrono>
#include <functional>
#include <string>

struct App;

// The comment store keeps nothing between calls (its files are opened and closed within each
// call); it only needs to know the folder that holds its files.
struct CommentState {
    std::string folder; // the program folder, ending with "/": set at start-up
    // After a look-up gave up on a lock another program holds, the list's look-ups find
    // nothing until then instead of waiting again, one row after the other.
    std::chrono::steady_clock::time_point readsPausedUntil{};
};

// The information window (window 7): the entry it describes and the comment key of that entry.
struct InfoWindowState {
    ImageEntry InfoEntry; // a copy: the window shows a snapshot
    std::string KeyPath;  // folder + fileName: the title suffix and the comment key
    // Redraws the thumbnail window's information list (connected by the core).
    std::function<void(App&)> RedrawInfoList;
};

struct InfoState {
    CommentState comments;
    InfoWindowState window;
    EditState edit; // external editing and printing
    // The plug-in notice's hover state; kept here until the imaging state carries it.
    imaging::PluginNoticeState notice;
};
