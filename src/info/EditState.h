#pragma once
// State of external editing and printing: the three object holders (OLECLIENT1 the edit,
// OLECLIENT2 the print of the image, OLECLIENT3 the print of the thumbnail page) and the
// edit-open byte.
#include "platform/FileWatch.h"
#include "platform/Process.h"
#include "ui/Types.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One holder. Its object is a copy of the handed-over bitmap in a private folder, opened in
// the paint program; the copy is named after the server title, which the program shows.
struct OleClient {
    ui::Handle control = 0; // the attached control, or 0
    bool hasObject = false;
    std::string folder; // the object's private folder, ending with "/"
    std::string file;   // the copy the program has open
    std::optional<platform::ChildProcess> server;
    platform::FileWatch watch;   // changes of the copy
    bool updateReported = false; // an update was posted and is not taken back yet
};

// The shown file an edit was started on, followed through a rename by its device and inode.
struct EditOrigin {
    std::string file;
    platform::FileStamp stamp;
    bool deleted = false; // started on the picture of a deleted file
};

// An edit let go while its program still ran or with a save not taken back: its copy stays
// (the program may still save there), and the edit comes back when the window shows its file
// again. The folder goes once the program has ended and nothing is left to take back.
struct ReleasedEdit {
    OleClient client;
    EditOrigin origin;
    bool kept = false; // its program has ended with a save to take back: nothing to look at
};

struct EditState {
    std::array<OleClient, 4> Client{}; // by mode: 1 edit, 2 print image, 3 print page
    std::uint8_t EditOpen = 0;         // 1 from the start of an edit until its program has ended
    std::string EditFile;              // the shown file the open edit was started on
    platform::FileStamp EditFileStamp; // that file then, to follow it through a rename
    bool EditFileDeleted = false;      // it was started on the picture of a deleted file
    std::vector<ReleasedEdit> Released;
    int QuietMs = 300; // a copy left unchanged this long has been saved completely
};
