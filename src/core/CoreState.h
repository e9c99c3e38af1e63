#pragma once
// State of the application core: the global tables of start-up, the screen values, the colours,
// the main loop's command word and watches, and the error handler's operation code.
#include "platform/Surface.h"
#include "ui/Types.h"

#include <array>
#include <cstdint>
#include <string>

// Window numbers that index the window tables.
enum WindowNumber : int {
    WinFolder = 1,
    WinThumbs = 3,
    WinNotice = 4,
    WinImage = 5,
    WinCopy = 6,
    WinInfo = 7,
    WinPluginNotice = 9,
};

struct ForegroundEntry {
    std::int32_t handle = 0;
    std::uint8_t state = 0; // 0 minimised or not yet repainted for, 1 repainted, 2 gone
};

struct CoreState {
    // Window tables, by window number (and, for contexts, by entry numbers of the drawing Parts).
    std::array<std::int32_t, 66> WindowHandle{};
    std::array<std::int32_t, 66> WindowDC{};
    std::array<std::int32_t, 4> ComboHandle{};
    std::array<std::int32_t, 11> EditHandle{};
    std::array<std::int32_t, 21> PictureHandle{};
    std::array<std::int32_t, 21> ButtonHandle{};

    // Bitmap objects loaded at start-up (0..65) and the corner bitmaps of the mark frame.
    std::array<std::int32_t, 66> Bitmap{};
    std::array<std::int32_t, 6> CornerBitmap{};

    // Screen values, taken once.
    int ScreenWidth = 0;
    int ScreenHeight = 0;
    int FrameWidth = 0;
    int FrameHeight = 0;
    int CaptionHeight = 0;
    int MenuHeight = 0;
    int MaxClientWidth = 0;
    int MaxClientHeight = 0;
    int ScreenDepth = 32;
    int PaletteSize = 0;
    int PlatformId = 2; // the NT family

    // User colours for the run (0x00BBGGRR).
    platform::ColorRef BackColour = 0xD87965;
    platform::ColorRef InfoBackColour = 0xF0F0F0;
    platform::ColorRef ImageBackColour = 0xC08000;

    // Outside image library failure results.
    std::array<std::uint32_t, 4> LibErrors{0x10001, 0x10005, 0x30001, 0x80001};

    // Open-dialog file name default and the image window's file path default.
    std::string OpenFileName = "*.bmp";
    std::string ImageFilePath = "*.bmp";
    std::string ImageDocTitle = "個別画像ウィンドウ";
    std::string ThumbDocTitle = "サムネイル画像ウィンドウ";

    // Main loop.
    std::int16_t CommandCode = 0;
    std::uint8_t RedrawPending = 0;
    std::string DroppedPath;             // first path of the last drop (command 6)
    bool DroppedOnFolderWindow = false;  // that drop opens folders too
    std::int32_t CloseRequestWindow = 0; // window of the last FORM2 close request (command 100)
    std::array<ForegroundEntry, 491> ForegroundList{};
    std::int16_t ForegroundCount = 0;
    std::int32_t RememberedForeground = 0;
    std::array<int, 4> RememberedRect{-10000, -10000, -20000, -20000};
    int IdlePasses = 0; // passes without an event or pointer motion
    ui::Point LastPointer;

    // Error handler: the file operation in progress (never reset).
    std::int16_t OperationCode = 0;

    bool EndRequested = false; // an end signal arrived: the main loop ends the program
    bool Running = true;       // cleared by the end of the program
    int ExitStatus = 0;
};
