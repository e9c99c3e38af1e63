#pragma once
// State of the application core: the global tables of start-up, the screen values, the colours,
// the main loop's command word and watches, and the error handler's operation code.
#include "platform/Surface.h"
#include "ui/Types.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct App;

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

// The command codes that event procedures store in CoreState::CommandCode for the main loop.
enum Command : std::int16_t {
    CmdNone = 0,
    CmdChooseFolder = 1,  // the folder combo box
    CmdOpenFolder = 2,    // folder window: open a folder
    CmdSearchAll = 3,     // folder window: search every folder
    CmdPluginNotice = 4,  // folder window: the plug-in notice
    CmdFolderResized = 5, // the folder window keeps its height
    CmdOpenDropped = 6,   // files dropped on a window
    CmdOpenFile = 7,      // folder window: open a file
    CmdCheck1 = 20,       // the check boxes of the overwrite question
    CmdCheck2 = 21,
    CmdCheck3 = 22,
    CmdCheck4 = 23,
    CmdAnswerYes = 24, // its answer buttons
    CmdAnswerAll = 25,
    CmdAnswerNo = 26,
    CmdAnswerStop = 27,
    CmdInfoOk = 28, // the information window's buttons
    CmdInfoClose = 29,
    CmdMoveMarked = 30, // thumbnail window
    CmdCopyMarked = 31,
    CmdDeleteMarked = 32,
    CmdSelectAll = 33,
    CmdDeselectAll = 34,
    CmdCopyPage = 35,
    CmdPageColour = 36,
    CmdViewThumbs = 37,
    CmdViewInfo = 38,
    CmdClickToggle = 39,
    CmdOnePageFit = 40,
    CmdPageFirst = 41,
    CmdPagePrevious = 42,
    CmdPageNext = 43,
    CmdPageLast = 44,
    CmdSort = 45,
    CmdProportionToggle = 46,
    CmdThumbsOpenFile = 50,
    CmdSavePage = 51,
    CmdPrintPage = 52,
    CmdCloseThumbs = 53,
    CmdImageOpenFile = 60, // image window
    CmdOverwriteShown = 61,
    CmdSaveShownAs = 62,
    CmdPrintImage = 63,
    CmdCloseImage = 64,
    CmdEditImage = 65,
    CmdMoveShown = 66,
    CmdCopyShown = 67,
    CmdDeleteShown = 68,
    CmdCopyImage = 69,
    CmdImageColour = 70,
    CmdKeyPrevious = 71, // image window keys
    CmdKeyNext = 72,
    CmdKeyFirst = 73,
    CmdKeyLast = 74,
    CmdZoomIn = 75,
    CmdZoomOut = 76,
    CmdOriginalSize = 77,
    CmdFitScreen = 78,
    CmdEditedBack = 80, // the paint program saved the edited picture
    CmdPanUp = 81,
    CmdPanDown = 82,
    CmdEndProgram = 90,
    CmdCloseThumbsWindow = 93,
    CmdCloseImageWindow = 95,
    CmdCloseNoticeOrView = 100, // a FORM2 close box: the plug-in notice, a view of the question
    CmdTurnShownRight = 110,
    CmdTurnShownLeft = 111,
    CmdFlipShown = 112,
    CmdTurnMarkedRight = 113,
    CmdTurnMarkedLeft = 114,
    CmdFlipMarked = 115,
    CmdCursorLeft = 120, // the thumbnail window's keyboard cursor
    CmdCursorRight = 121,
    CmdCursorUp = 122,
    CmdCursorDown = 123,
    CmdCursorOpen = 124,
    CmdCursorMark = 125,
    CmdCursorDelete = 126,
    CmdFullScreen = 130, // the image window's full-screen view and slide show
    CmdSlideShow = 131,
    CmdScreenEnd = 132,
    CmdScreenSpace = 133,
    CmdScreenSlides = 134,
    CmdAreaDialog = 400, // thumbnail window: the size of the drawing area
    CmdManual = 401,     // F1
};

struct ForegroundEntry {
    std::int32_t handle = 0;
    std::uint8_t state = 0; // 0 minimised or not yet repainted for, 1 repainted, 2 gone
};

// What the core does at the request of the subsystems below it; the wiring connects them at
// start-up, and an unconnected hook does nothing.
struct CoreHooks {
    std::function<void(App&)> CloseThumbs = [](App&) {};    // CLOSETHUMBS
    std::function<void(App&)> EndIfRequested = [](App&) {}; // endIfRequested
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

    CoreHooks Hooks;

    bool EndRequested = false; // an end signal arrived: the main loop ends the program
    bool Running = true;       // cleared by the end of the program
    int ExitStatus = 0;
};
