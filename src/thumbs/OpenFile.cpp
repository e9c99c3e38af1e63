/*
 * Builds the filter of the open dialog and hands a chosen file or a list entry to the viewer.
 * OPENDIALOG ends in OPENFILE, which checks the path and fills OpenedEntry, while SHOWENTRY passes
 * a list index instead. Both fill the viewer's state first and then call a hook from app.thumbs,
 * which is skipped when unset.
 */
#include "thumbs/OpenFile.h"

#include "core/App.h"
#include "folders/ImageFormats.h"
#include "folders/Recovery.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "ui/Toolkit.h"


namespace {

// A message about the chosen file, with the folder window kept above the others meanwhile.
void refuse(App& app, std::string_view title, std::string_view text) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle folderWindow = app.core.WindowHandle[WinFolder];
    // Remembered before the message, so that the topmost state is taken back afterwards only if it
    // was set here.
    const bool raised = folderWindow != 0 && tk.exists(folderWindow);
    if (raised)
        tk.setTopMost(folderWindow, true);
    tk.messageBox(0, text, title, ui::Buttons::Ok, ui::Icon::None);
    if (raised)
        tk.setTopMost(folderWindow, false);
}

void fillEntry(ImageEntry& e, const std::string& path, std::int64_t size) {
    const platform::LocalTime t = platform::fileTimes(path).modified;
    // The whole entry is reset first, so nothing of a previously opened file, such as its mark,
    // survives in the fields not set below.
    e = ImageEntry{};
    e.folder = platform::folderPart(path);
    e.fileName = platform::fileNamePart(path);
    e.fileSize = size;
    e.year = std::int16_t(t.year);
    e.month = std::int16_t(t.month);
    e.day = std::int16_t(t.day);
    e.hour = std::int16_t(t.hour);
    e.minute = std::int16_t(t.minute);
    e.second = std::int16_t(t.second);
}

} // namespace

namespace {

std::string readableFilter(const App& app) {
    std::string patterns;
    // The table has no length here: the entry "END" stops the loop and must stay last.
    for (std::size_t i = 0; ExtensionTable[i] != "END"; ++i) {
        const std::string extension = "." + std::string(ExtensionTable[i]);
        if (app.folders.LoaderAvailable[std::size_t(CLASSIFY(extension))] == 0)
            continue;
        // The first pattern gets no comma, so BMP and JPG give "*.BMP,*.JPG".
        patterns += (patterns.empty() ? "*" : ",*") + upperAscii(extension);
    }
    return "画像ファイル(" + patterns + ")";
}

} // namespace

std::string openFilterList(const App& app) {
    std::string list = readableFilter(app);
    for (const FormatRecord& f : FormatTable)
        if (!f.openFilter.empty())
            list += ";" + std::string(f.openFilter);
    return list + ";全てのファイル(*.*)";
}

void OPENDIALOG(App& app) {
    const std::string filters = openFilterList(app);
    app.core.CommandCode = 0;
    const std::string path =
        app.tk.openFileDialog(0, "画像ファイルのＯＰＥＮ", filters, app.core.OpenFileName);
    if (path.empty())
        return;
    OPENFILE(app, path);
}

void OPENFILE(App& app, const std::string& path) {
    const int format = CLASSIFY(platform::formatExtension(path));
    if (format == 0) {
        refuse(app, "画像形式の不一致", "処理対象となる画像形式ではありません。");
        return;
    }
    if (app.folders.LoaderAvailable[format] == 0) {
        refuse(app, "プラグインの必要", "このファイルは画像ローダープラグインを必要とします。");
        return;
    }
    if (!platform::fileExists(path))
        return;
    // Nothing of the application's state has changed up to here, so a refused or missing file
    // leaves the current picture as it was.
    ImageEntry& e = app.thumbs.OpenedEntry;
    std::int64_t size = 0;
    // The file may go between the test and the look (a stick pulled): the handler asks.
    if (!RETRYING(app,
                  [&] {
                      size = std::int64_t(platform::fileSize(path));
                      if (size != 0)
                          fillEntry(e, path, size);
                  }) ||
        size == 0)
        return;
    // Set only after all checks have passed; the next open dialog starts from this name.
    app.core.OpenFileName = path;
    app.imaging.Load.SourceFileName = path;
    ViewerState& v = app.viewer;
    v.CurrentEntry = e;
    v.NavigationEnabled = 0;
    v.NavigationStep = 0;
    if (app.thumbs.ShowOpened)
        app.thumbs.ShowOpened(app);
}

void SHOWENTRY(App& app, int i) {
    ViewerState& v = app.viewer;
    // -1 stands for true; a list of one entry has nowhere to go.
    v.NavigationEnabled = app.folders.ImageCount < 2 ? 0 : -1;
    v.CurrentIndex = i;
    v.NavigationStep = 0;
    if (app.thumbs.ShowListEntry)
        app.thumbs.ShowListEntry(app);
}
