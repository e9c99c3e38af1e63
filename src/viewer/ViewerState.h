#pragma once
// State of the individual image window: the image shown, its size and place, the toolbar flags,
// the save conversion, and the hooks through which the window reaches other subsystems.
#include "folders/FolderState.h"
#include "platform/FileWatch.h"
#include "platform/Gdi.h"
#include "viewer/ScreenState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct App;

// Commands of the window that other subsystems carry out. The core connects them at start-up
// (the open dialog of the thumbnail subsystem, printing and external editing, copy and delete of
// the shown file); an empty hook leaves its button and menu item without effect.
struct ViewerHooks {
    std::function<void(App&)> OpenDialog;          // OPENDIALOG: button 0, command 60
    std::function<void(App&, int mode)> EditStart; // EDITSTART: mode 2 print, mode 1 edit
    std::function<void(App&)> CopyShown;           // COPYSHOWN: button 6
    std::function<void(App&)> DeleteShown;         // DELETESHOWN: button 7
};

struct ViewerState {
    std::int32_t CurrentIndex = 0;       // ImageList index of the image shown
    std::int16_t NavigationStep = 0;     // -1 previous, 0 same, 1 next
    std::uint8_t DeletedFlag = 0;        // 1 after the shown file was deleted
    std::int16_t NavigationEnabled = 0;  // -1 yes, 0 no
    std::int16_t FileOpsEnabled = -1;    // -1 yes, 0 no (0 after the shown file was deleted)
    std::int16_t Zoomed = 0;             // 0 while the image is shown at its own size
    ImageEntry CurrentEntry;             // copy of the shown image's entry
    ImageEntry ShownEntry;               // the entry of the picture on screen (a failed show
                                         // puts it back into CurrentEntry)
    std::int16_t ShownNavigation = 0;    // NavigationEnabled of the picture on screen, likewise
    platform::LogPalette CurrentPalette; // the shown image's palette, kept with CurrentEntry
    std::string FullPath;                // folder + fileName of the image shown (or saved as)
    platform::FileStamp FullPathStamp;   // that file as it was read or last written here

    std::int16_t ShownWidth = 0, ShownHeight = 0; // the size the image is shown at
    std::int16_t X0 = 0, Y0 = 0;                  // client position of the image
    // X0, Y0, W, H of the picture in slot 5, from which REPAINTIMAGE repaints the window.
    std::array<std::int16_t, 4> RepaintState{};
    // A picture larger than the window (which never outgrows the work area) is seen in part:
    // the part's top left corner in the shown picture, moved by dragging and by the scroll keys.
    int PanX = 0, PanY = 0;
    bool Dragging = false;    // the left button went down on the picture and is held
    int DragX = 0, DragY = 0; // the pointer's screen position at the last pass of the drag

    std::uint8_t ConversionSlot = 5; // slot SAVECONVERT writes: 5 image window, 4 page capture

    ViewerHooks Hooks;
    ScreenState Screen; // the full-screen view and the slide show
};
