#pragma once
// The whole program's state: one struct per subsystem, owned by one App. Routines take App&.
#include "core/CoreState.h"
#include "fileops/FileOpsState.h"
#include "folders/FolderState.h"
#include "imaging/ImagingState.h"
#include "info/InfoState.h"
#include "thumbs/ThumbState.h"
#include "viewer/ViewerState.h"

namespace ui {
class Toolkit;
}

struct App {
    explicit App(ui::Toolkit& toolkit) : tk(toolkit) {}
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    ui::Toolkit& tk;
    CoreState core;
    FolderState folders;
    ImagingState imaging;
    ThumbState thumbs;
    ViewerState viewer;
    FileOpsState fileops;
    InfoState info;
};
