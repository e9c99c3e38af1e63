#include "thumbs/ViewCommands.h"

#include "core/App.h"
#include "folders/Settings.h"
#include "platform/Gdi.h"
#include "thumbs/Bitmaps.h"
#include "thumbs/InfoPage.h"
#include "thumbs/ListMouse.h"
#include "thumbs/SortOrder.h"
#include "thumbs/ThumbHover.h"
#include "thumbs/ThumbWindow.h"
#include "thumbs/Toolbar.h"
#include "ui/Toolkit.h"

#include <algorithm>

namespace {

constexpr std::uint8_t kSelectCode = 5; // red
constexpr std::string_view kProportionSetting = "thumbnail-proportions";

// The mark of entry i shown or removed: the mark frame around its cell, or the red band of its
// row (exclusive-or, so the same call removes it again).
void showMark(App& app, int i, bool on) {
    ThumbState& t = app.thumbs;
    const int first = (int(t.PageNumber) - 1) * t.PerPage;
    if (t.ViewMode == 1) {
        LISTBAND(app, i - first, kSelectCode);
        return;
    }
    const ImageEntry& e = app.folders.ImageList[std::size_t(i)];
    t.CellLeft = e.cellX;
    t.CellTop = e.cellY;
    t.CellRight = e.cellX + t.ThumbWidth - 1;
    t.CellBottom = e.cellY + t.CellHeight - 1;
    if (on)
        MARKFRAME(app);
    else
        MARKERASE(app);
}

// Entries from..to of the page shown whose mark is `from`: their mark becomes `to`.
void remarkPage(App& app, int from, int to) {
    const ThumbState& t = app.thumbs;
    const int first = (int(t.PageNumber) - 1) * t.PerPage;
    const int last = std::min(first + t.PerPage, app.folders.ImageCount) - 1;
    for (int i = std::max(first, 0); i <= last; ++i) {
        ImageEntry& e = app.folders.ImageList[std::size_t(i)];
        if (e.mark != from)
            continue;
        e.mark = std::uint8_t(to);
        showMark(app, i, to == 1);
    }
}

void replaceBackPen(App& app, ui::ColorRef colour) {
    platform::Gdi& gdi = app.tk.gdi();
    std::uint32_t& pen = app.thumbs.Pens[ThumbState::PenBack];
    if (pen != 0)
        gdi.deleteObject(pen);
    pen = gdi.createPen(platform::PS_SOLID, 1, colour);
}

} // namespace

void SELECTALL(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    MARKEDSTATE(app);
    remarkPage(app, 0, 1);
}

void DESELECTALL(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    NOTHINGMARKED(app);
    remarkPage(app, 1, 0);
}

void PAGECOLOUR(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    const auto chosen = tk.colourDialog(window, thumbs::pageColour(app));
    if (!chosen)
        return;
    const bool thumbnails = app.thumbs.ViewMode == 0;
    (thumbnails ? app.core.BackColour : app.core.InfoBackColour) = *chosen;
    tk.setBackColour(window, *chosen);
    tk.clear(window);
    replaceBackPen(app, *chosen);
    if (thumbnails) {
        SHOWPAGE(app);
        thumbs::renewWindowDc(app);
    } else {
        INFOPAGE(app);
    }
}

void CLICKTOGGLE(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    ui::Toolkit& tk = app.tk;
    const ui::Handle window = thumbs::thumbWindow(app);
    const bool on = !tk.menuChecked(window, "f3m33");
    tk.setMenuChecked(window, "f3m33", on);
    const int icon = on ? thumbs::BmpClickPsh : thumbs::BmpClick;
    thumbs::drawTableBitmap(app, thumbs::pictureBox(app, 1), icon, 156, 5);
    thumbs::drawTableBitmap(app, thumbs::pictureBox(app, 10), icon, 76, 35);
}

void PROPORTIONTOGGLE(App& app) {
    if (!thumbs::thumbWindowExists(app))
        return;
    ThumbState& t = app.thumbs;
    t.KeepProportions = !t.KeepProportions;
    app.tk.setMenuChecked(thumbs::thumbWindow(app), "f3m38", t.KeepProportions);
    SETTINGWRITE(app.folders, kProportionSetting, t.KeepProportions ? "1" : "0");
    if (t.ViewMode == 0)
        SHOWCURRENTPAGE(app);
}

void thumbs::takeProportionSetting(App& app) {
    app.thumbs.KeepProportions = SETTINGREAD(app.folders, kProportionSetting) == "1";
    app.tk.setMenuChecked(thumbWindow(app), "f3m38", app.thumbs.KeepProportions);
}

void SORTLIST(App& app) {
    const ui::Handle window = thumbs::thumbWindow(app);
    ui::Toolkit& tk = app.tk;
    const bool ascending = tk.menuChecked(window, "f3m361");
    FolderState& f = app.folders;
    if (tk.menuChecked(window, "f3m363"))
        sortEntries(f.ImageList, f.ImageCount, SortKey::Name, ascending);
    if (tk.menuChecked(window, "f3m364"))
        sortEntries(f.ImageList, f.ImageCount, SortKey::Date, ascending);
    if (tk.menuChecked(window, "f3m365"))
        sortEntries(f.ImageList, f.ImageCount, SortKey::Size, ascending);
}
