/*
 * Loads one file by the image window's own show path, resizes it when a size is given, and writes
 * it out through the save conversion, turning the outcome into 0, or 1 with a reason. The order
 * matters: the metrics must be in place before the show sizes its window, and SNAPSHOT5 runs on
 * the picture as finally shown, before writeConversion.
 */
#include "viewer/Convert.h"

#include "core/App.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "ui/Toolkit.h"
#include "viewer/ImageWindow.h"
#include "viewer/Saving.h"
#include "viewer/Toolbar.h"
#include "viewer/ViewCommands.h"

namespace {

// Without start-up the window arithmetic takes the toolkit's metrics directly.
void takeMetrics(App& app) {
    CoreState& c = app.core;
    c.FrameWidth = app.tk.frameWidth();
    c.FrameHeight = app.tk.frameHeight();
    c.CaptionHeight = app.tk.captionHeight();
    c.MenuHeight = app.tk.menuHeight();
}

bool validSide(int side) {
    return side >= 1 && side <= kMaxShownSide;
}

} // namespace

int CONVERTIMAGE(App& app, const std::string& file, const std::string& out,
                 std::optional<std::pair<int, int>> size, std::string& reason) {
    if (size && (!validSide(size->first) || !validSide(size->second))) {
        reason = "the shown size must lie within 1 .. 2500";
        return 1;
    }
    takeMetrics(app);
    ViewerState& v = app.viewer;
    v.CurrentEntry = {};
    v.CurrentEntry.folder = platform::folderPart(file);
    v.CurrentEntry.fileName = platform::fileNamePart(file);
    // With navigation off, decodeNextAhead returns at once, so no neighbour of the file is decoded
    // for a single conversion.
    v.NavigationEnabled = 0;
    if (!SHOWCURRENTQUIETLY(app)) {
        reason = "処理対象となる画像形式ではありません。";
        return 1;
    }
    if (size)
        applyShownSize(app, size->first, size->second);

    SNAPSHOT5(app);
    v.ConversionSlot = 5;
    app.core.ImageFilePath = out;
    SaveOutcome outcome = SaveOutcome::Failed;
    try {
        outcome = writeConversion(app);
    } catch (const platform::PlatformError& e) {
        reason = e.what();
        outcome = SaveOutcome::GivenUp;
    }
    // Also reached after a PlatformError, which is caught above; GivenUp matches neither branch
    // below, so the exception's text stays in reason.
    releasePixelString(app, 5);
    if (outcome == SaveOutcome::NotAnImageFormat)
        reason = "処理対象となる画像形式ではありません。";
    else if (outcome == SaveOutcome::Failed)
        reason = "画像ファイルを書き込めませんでした。";
    return outcome == SaveOutcome::Written ? 0 : 1;
}
