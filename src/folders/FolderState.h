#pragma once
// State of the folders subsystem: the image list of the folder shown, the list of folders that
// hold images, plug-in availability, and the program folder's work-file paths.
#include "platform/Error.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One image file of the folder shown. A scan fills folder, fileName, fileSize, the time fields,
// mark and format; the page drawing and the loaders fill the rest. Folders hold a hundred
// thousand of these, so an entry carries no palette: the image window keeps the palette of the
// picture it shows.
struct ImageEntry {
    std::string folder;        // ends with "/"; the bytes the file system gave
    std::string fileName;      // no folder part
    std::int64_t fileSize = 0; // 64-bit so that files of 2 GiB and more keep their true size
    std::int16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0; // local time
    std::int32_t cellX = 0, cellY = 0;
    std::int32_t width = 0, height = 0;
    std::int16_t bitCount = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    std::uint8_t mark = 0;   // 0 unmarked, 1 marked, 2 kept by a move
    std::uint8_t format = 0; // ImageFormat 1..27
    std::int32_t memoryDC = 0, bitmap = 0;
};

// The program's files, built once at start-up; every folder ends with "/".
struct WorkFiles {
    std::string programFolder;              // what ships with the program
    std::string dataFolder;                 // the folder list and the comment store
    std::string workFolder;                 // the work files, private to this process
    std::vector<std::string> pluginFolders; // searched in order; the first holding a name wins
    std::string folderList;                 // "FOLFIL.dat"
    std::string iconBmp;                    // "icbmp1.bmp"
    std::string iconJpg;                    // "icjpg1.bmp"
    std::string iconOther;                  // "icoth1.bmp"
    std::string pluginBitmap;               // "plugin1.bmp"
    std::string workIn;                     // "WK@IN_F1.BMP"
    std::string workOut;                    // "WK@OT_F1.BMP"
    std::string editData;                   // "user@example.com"
};

using ErrorAnswer = platform::ErrorAnswer;

struct FolderState {
    WorkFiles Work;
    std::string HomeFolder; // the whole-home search root, no trailing "/"

    // Image files of the folder shown: the first ImageCount entries are in use. The list holds at
    // least 1001 entries and grows with the folder.
    std::vector<ImageEntry> ImageList = std::vector<ImageEntry>(1001);
    std::int32_t ImageCount = 0;

    // Folders that hold images, each ending with "/", sorted ignoring case.
    std::vector<std::string> FolderList;
    std::int32_t FolderCount = 0;
    std::int32_t FolderIndex = 0;
    std::string CurrentFolder; // the selected folder without its trailing "/"
    std::string ScanRoot;      // the root of the search that produced FolderList

    // Decodable formats, by ImageFormat (entries 1..27 used).
    std::array<std::int16_t, 51> LoaderAvailable{};

    // Image files of the last scanned folder whose plug-in is missing, for the plug-in notice.
    std::vector<std::string> PluginNeededList;
    std::int32_t PluginNoticeCount = 0;
    std::string PluginNoticeFolder; // no trailing "/"

    // The error handler for file and device failures, which the core connects at start-up;
    // without one the failure propagates to the caller.
    platform::ErrorHandler OnFileError;
    // The handler's device question for a folder gone while its pictures are shown: true once it
    // is there again, false when the user gave it up.
    std::function<bool(const std::string& folder)> OnFolderGone;
    // SHOWFOLDER of the thumbnail window, run after a search or a reload produced a list.
    std::function<void()> ShowFolder;
};
