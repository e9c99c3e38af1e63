#pragma once
// State of the thumbnail window: view mode and sizes, the page layout and paging, the text and
// frame colours of a page, the pens of the hover frame, the pointer-tracking state and what the
// open command hands to the image window. The window and its controls live in the core's window
// tables (WindowHandle[3], EditHandle[1..4, 7], PictureHandle[1, 8, 10, 11]).
#include "folders/FolderState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct App;

namespace thumbs {
class DecodeAhead;
}

// What became of the context menu: dismissed without a choice, a choice that acts on the marked
// entries (move, copy, delete), or one for the entry under the pointer alone (open, rename,
// information).
enum class PopupOutcome { Dismissed, MarkedEntries, EntryOnly };

struct ThumbState {
    // 0 pages of thumbnails, 1 the information list.
    int ViewMode = 0;

    // Drawing area of a thumbnail page and the size of one thumbnail picture.
    int AreaWidth = 770;
    int AreaHeight = 480;
    int ThumbWidth = 80;
    int ThumbHeight = 70;
    // Each picture scaled to fit inside its cell in its own proportions (f3m38), not to fill it.
    bool KeepProportions = false;

    // Layout of the thumbnail view (LAYOUT).
    int NameFontSize = 0;
    int TextHeight = 0;
    int TextGap = 0;
    int CellHeight = 0;
    int GapX = 0;
    int GapY = 0;
    int Columns = 0;
    int Rows = 0;
    int PerPage = 0;
    float PageCount = 0;
    float PageNumber = 0;
    int CurrentIndex = 0; // ImageList index of the first entry of the page shown

    // Page rectangle (cells plus a 6-pixel border), its place in the window, the first picture
    // and the ends of the cell grid.
    int PageWidth = 0;
    int PageHeight = 0;
    int MarginX = 0;
    int MarginY = 0;
    int OriginX = 0;
    int OriginY = 0;
    int GridRight = 0;
    int GridBottom = 0;

    // Outer size given to the window, and whether CENTREWINDOW placed it for this display.
    int WindowWidth = 0;
    int WindowHeight = 0;
    std::uint8_t WindowCentred = 0;

    // Colour codes of the page texts and of the cell frames.
    std::uint8_t TextColour = 0;
    std::uint8_t FrameColour = 1;

    // Information view: the folder of the listed files, and the area PAGECAPTURE copies.
    std::string ListFolder;
    int CaptureWidth = 0;
    int CaptureHeight = 0;

    // Pens of the window, made with it: BackColour, white, light grey, black, grey.
    enum Pen { PenBack, PenWhite, PenLightGrey, PenBlack, PenGrey };
    std::array<std::uint32_t, 5> Pens{};

    // Pointer tracking: -2 not over the window, -1 over it but not on an entry, else the column.
    int HoverResult = -2;
    int HoverIndex = 0;
    int CellLeft = 0;
    int CellTop = 0;
    int CellRight = 0;
    int CellBottom = 0;
    // The entry of the last hover, whose frame HOVERERASE removes.
    int LastIndex = 0;
    int LastLeft = 0;
    int LastTop = 0;
    int LastRight = 0;
    int LastBottom = 0;
    int ClickState = 0; // 0 none, 1 left, 2 right

    // The keyboard cursor: the ImageList index it is on, and whether the keys have shown it (it
    // stays unseen, on the first entry of the page, until an arrow key moves it).
    int KeyIndex = 0;
    bool KeyShown = false;

    // A file opened by name (OPENFILE), kept apart from ImageList for the image window.
    ImageEntry OpenedEntry;

    // Routines of other windows, connected by the core; an empty hook does nothing. The image
    // window's CurrentEntry, CurrentIndex, NavigationStep and NavigationEnabled are set first.
    // Creates or shows the image window and shows its CurrentEntry (a file opened by name).
    std::function<void(App&)> ShowOpened;
    // Creates or shows the image window and shows ImageList entry CurrentIndex + NavigationStep.
    std::function<void(App&)> ShowListEntry;
    // Carries out the rename typed into EDIT7 (a click elsewhere ends the rename).
    std::function<void(App&)> RenameCommit;
    // The context menu of the entry at HoverIndex and what became of it.
    std::function<PopupOutcome(App&)> PopupThumb;

    // Tool bar: the marked files copied (COPYMOVE, operation "コピー", owner window 3) or
    // deleted (DELETEMARKED); the page image of slot 4 saved (save-as of slot 4) or printed
    // (EDITSTART, mode 3). Connected by the core.
    std::function<void(App&)> CopyMarked;
    std::function<void(App&)> DeleteMarked;
    std::function<void(App&)> SavePage;
    std::function<void(App&)> PrintPage;

    // Rows of the information list: -2 off the window, -1 on no row, else the row 0 .. 19; the
    // click seen while resting on it (0 none, 1 left, 2 right).
    int ListRow = -2;
    int ListClick = 0;

    // Texts shared with the drawing-area dialog RSIZE_INP: offered, ranges, and what OK returned.
    std::string AreaWidthText;
    std::string AreaHeightText;
    std::string AreaWidthRange;
    std::string AreaHeightRange;
    std::string AreaWidthResult;
    std::string AreaHeightResult;

    // Decode-ahead of the thumbnail pages, made by the first page that has a JPEG, PNG or GIF
    // file. DecodeWorkers: its threads, -1 as many as the machine has cores (less the page's
    // own), 0 none (every file decoded in turn by the page itself). ThumbCacheFolder: the shared
    // thumbnail cache, unset for the desktop's own folder, "" for none.
    std::shared_ptr<thumbs::DecodeAhead> Ahead;
    int DecodeWorkers = -1;
    std::optional<std::string> ThumbCacheFolder;
};
