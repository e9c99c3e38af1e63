/*
 * Fills and drives the window that lists the folders holding images. A tree search or the saved
 * list fills FolderList in app.folders, FOLDERCOMBO copies it into the combo box, and the
 * ShowFolder callback then shows the folder at FolderIndex. List and combo box share their
 * indexes, so FOLDERCOMBO has to run again after either the list or FolderIndex changes. One
 * notice window serves as search notice, lock-wait notice and tool tip; it counts as closed when
 * its size is 0 by 0.
 */
#include "folders/FolderWindow.h"

#include "core/App.h"
#include "folders/FolderListFile.h"
#include "folders/FolderScan.h"
#include "folders/Recovery.h"
#include "folders/WorkFiles.h"
#include "platform/Files.h"
#include "platform/FolderLock.h"
#include "ui/ColourTable.h"
#include "ui/Toolkit.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

constexpr int MinListWidth = 300;
constexpr std::size_t MaxItemChars = 68; // with the trailing "/", which is not shown
constexpr int HiraKuExBitmap = 17;
constexpr const char* SearchText = "画像データファイルを検索中です。暫くお待ち下さい。";
constexpr const char* LockWaitText =
    "他のプログラムがデータフォルダを使用中です。暫くお待ち下さい。";
constexpr const char* ToolTipText = "フォルダを開く";
constexpr ui::ColorRef NoticeBack = 0xE0FFFF;
constexpr ui::ColorRef SearchNoticeBack = 0xC0C0C0;
constexpr int PollMs = 10;
constexpr int PollsBeforeLongWait = 100;
constexpr int LongWaitMs = 50;

ui::Handle folderWindow(const App& app) {
    return app.core.WindowHandle[WinFolder];
}
ui::Handle noticeWindow(const App& app) {
    return app.core.WindowHandle[WinNotice];
}

// Byte length of the first n characters (code points) of UTF-8 text.
std::size_t prefixBytes(const std::string& text, std::size_t n) {
    // A byte of the form 10xxxxxx continues a character and any other byte starts one. The scan
    // stops at the start byte of character n + 1, so a cut never splits a character: for "aあb" and
    // n = 2 it returns 4. Text with n characters or fewer gives its whole size.
    std::size_t at = 0;
    for (std::size_t chars = 0; at < text.size(); ++at) {
        bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts && chars++ == n)
            break;
    }
    return at;
}

std::size_t characterCount(const std::string& text) {
    return std::size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// A folder as COMBO1 shows it: without the trailing "/", cut to 67 characters.
std::string comboText(const std::string& folder) {
    // The limit counts the trailing "/", which is then dropped: "/a/" becomes "/a", and a path of
    // 100 characters keeps its first 67. The test for 0 keeps the unsigned n - 1 from wrapping on
    // an empty string.
    std::size_t n = std::min(characterCount(folder), MaxItemChars);
    return folder.substr(0, prefixBytes(folder, n == 0 ? 0 : n - 1));
}

// Leaves 26 rows below the menu, just enough for the button frame, whose last row is 25.
int windowHeight(const ui::Toolkit& tk) {
    return 2 * tk.frameHeight() + tk.captionHeight() + tk.menuHeight() + 26;
}

void setFolderTitle(App& app) {
    app.tk.setText(folderWindow(app),
                   "フォルダウィンドウ - フォルダ総数＝" + std::to_string(app.folders.FolderCount));
}

void polyline(App& app, ui::Handle target, std::vector<ui::Point> points, int code) {
    app.tk.drawPolyline(target, points, ui::colourOfCode(code));
}

enum class ButtonLook { Raised, Pressed, Flat };

void drawButtonLook(App& app, ButtonLook look) {
    // Raised and Pressed use the same two codes with the edges swapped; Flat gives both edges one
    // code.
    int upperLeft = look == ButtonLook::Raised ? 15 : look == ButtonLook::Pressed ? 0 : 14;
    int lowerRight = look == ButtonLook::Raised ? 0 : look == ButtonLook::Pressed ? 15 : 14;
    ui::Handle w = folderWindow(app);
    polyline(app, w, {{24, 4}, {3, 4}, {3, 25}}, upperLeft);
    polyline(app, w, {{24, 4}, {24, 25}, {3, 25}}, lowerRight);
}

void drawNotice(App& app, const char* text) {
    ui::Toolkit& tk = app.tk;
    ui::Handle notice = noticeWindow(app);
    // The notice rests at 0 by 0, so it needs its size before anything is drawn. The two nested
    // outlines below are tied to 440 by 120.
    tk.setOuterSize(notice, 440, 120);
    tk.setBackColour(notice, SearchNoticeBack);
    tk.clear(notice);
    tk.drawBitmap(notice, app.core.Bitmap[HiraKuExBitmap], 16, 24);
    tk.drawText(notice, 80, 32, text, 0x000000);
    polyline(app, notice, {{439, 0}, {0, 0}, {0, 119}}, 15);
    polyline(app, notice, {{438, 1}, {1, 1}, {1, 118}}, 14);
    polyline(app, notice, {{439, 0}, {439, 119}, {0, 119}}, 0);
    polyline(app, notice, {{438, 1}, {438, 118}, {1, 118}}, 1);
    // Centred: a 1920 by 1080 screen puts it at (740, 480).
    tk.move(notice, (tk.screenWidth() - 440) / 2, (tk.screenHeight() - 120) / 2);
    tk.show(app.core.EditHandle[10]);
}

void drawSearchNotice(App& app) {
    drawNotice(app, SearchText);
}

void restoreNotice(App& app) {
    ui::Handle notice = noticeWindow(app);
    app.tk.hide(app.core.EditHandle[10]);
    // drawToolTip sets no background of its own and relies on this colour being put back.
    app.tk.setBackColour(notice, NoticeBack);
    app.tk.clear(notice);
    app.tk.setOuterSize(notice, 0, 0);
}

// The search keeps the windows painted; with the notice up it names each folder found.
SearchProgress searchProgress(App& app, bool toNotice) {
    // Holds app by reference, so the callback must not outlive it. Pending events are handled for
    // every folder reported, not just for those named in the notice.
    return [&app, toNotice](const std::string& folder, bool holdsImages) {
        if (toNotice && holdsImages)
            app.tk.setText(app.core.EditHandle[10], folder);
        app.tk.processPending();
    };
}

void showFolder(App& app) {
    // ShowFolder may be unset, and calling an empty std::function throws.
    if (app.folders.ShowFolder)
        app.folders.ShowFolder();
}

// A search that produced a list: it becomes the list of the folder window.
void takeSearchResult(App& app, const std::string& root) {
    app.folders.ScanRoot = root;
    // Reset before FOLDERCOMBO selects it, since the old index may lie past the end of a shorter
    // new list.
    app.folders.FolderIndex = 0;
    FOLDERCOMBO(app);
}

void drawToolTip(App& app) {
    ui::Toolkit& tk = app.tk;
    ui::Handle notice = noticeWindow(app);
    ui::Rect outer = tk.outerRect(folderWindow(app));
    int w = tk.textWidth(notice, ToolTipText) + 10;
    int h = tk.textHeight(notice, ToolTipText) + 8;
    tk.setOuterSize(notice, w, h);
    tk.clear(notice);
    tk.drawText(notice, 4, 4, ToolTipText, 0x000000);
    tk.drawRect(notice, {0, 0}, {w - 1, h - 1}, 0x000000);
    // The tip is offset to the right of the button's left edge because ICONHIT wants the folder
    // window itself under the pointer; a tip covering the pointer would end the hover loop.
    tk.move(notice, outer.x + 30,
            outer.y + tk.frameHeight() + tk.captionHeight() + tk.menuHeight() + 14);
}

// Paces the button loop, which delivers no events: the toolkit's wait ends at once while one is
// queued (the tip box's resize queues one), so then a poll sleeps instead of spinning. After a
// second the waits grow a little, so that a resting pointer costs next to nothing.
class RestPoll {
public:
    void operator()(App& app) {
        // Checked on each poll, because the loop delivers no events that could otherwise bring an
        // end request to notice.
        app.core.Hooks.EndIfRequested(app);
        // Polls 1 to 100 wait up to 10 ms, about a second in all; from poll 101 on the wait is 50
        // ms. Each RestPoll object counts from zero.
        const int ms = ++polls_ > PollsBeforeLongWait ? LongWaitMs : PollMs;
        if (app.tk.eventPending())
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        else
            app.tk.waitForEvent(ms);
    }

private:
    int polls_ = 0;
};

} // namespace

void showEmptyFolderMessage(App& app, const std::string& title) {
    app.tk.messageBox(0, "このフォルダには表示する画像がありません。", title, ui::Buttons::Ok,
                      ui::Icon::None);
}

void showPluginNeededMessage(App& app, int count) {
    std::string text = "このフォルダには画像ローダープラグインを必要とするファイルが\r " +
                       std::to_string(count) +
                       "個在ります。フォルダウィンドウのメニューの「オプション」を参照下さい。";
    app.tk.messageBox(app.core.WindowHandle[WinThumbs], text, "プラグインの必要", ui::Buttons::Ok,
                      ui::Icon::Warning);
}

void FOLDERCOMBO(App& app) {
    FolderState& st = app.folders;
    ui::Toolkit& tk = app.tk;
    // An empty list returns here with the combo box, the window and the title left as they were.
    if (st.FolderCount == 0) {
        showEmptyFolderMessage(app, st.CurrentFolder);
        return;
    }
    ui::Handle combo = app.core.ComboHandle[1];
    ui::Handle window = folderWindow(app);
    tk.comboClear(combo);
    int width = 0;
    // Added in list order, since FolderIndex serves as the item index below. Long paths that share
    // their first 67 characters look alike but stay distinct by index.
    for (std::int32_t i = 0; i < st.FolderCount; ++i) {
        std::string text = comboText(st.FolderList[std::size_t(i)]);
        tk.comboAdd(combo, text);
        width = std::max(width, tk.textWidth(combo, text));
    }
    // A widest text of 420 gives a window of 560 and a combo box of 440; one of 120 is raised to
    // 300, giving 440 and 320.
    width = std::max(width, MinListWidth);
    tk.setOuterSize(window, width + 140, windowHeight(tk));
    tk.move(window, 0, 0);
    tk.setOuterSize(combo, width + 20, 200);
    tk.comboSelect(combo, st.FolderIndex);
    tk.show(window);
    setFolderTitle(app);
}

LockWaitNotice::LockWaitNotice(App& app) {
    // The closure keeps shown between calls, so the notice is drawn once per wait and later calls
    // only handle pending events. Returning false ends the wait. The hook refers to app, which
    // must outlive this object.
    platform::setLockWaitHook([&app, shown = false](const std::string& folder, bool ended) mutable {
        if (ended) {
            if (shown)
                restoreNotice(app);
            shown = false;
            return true;
        }
        if (!shown) {
            drawNotice(app, LockWaitText);
            app.tk.setText(app.core.EditHandle[10], folder);
            shown = true;
        }
        app.tk.processPending(); // an end signal is noted here
        return !app.core.EndRequested;
    });
}

LockWaitNotice::~LockWaitNotice() {
    // Clears the hook instead of putting back an earlier one, so a second object would switch off
    // the notice of the first when it is destroyed.
    platform::setLockWaitHook(nullptr);
}

void SEARCHALL(App& app) {
    FolderState& st = app.folders;
    drawSearchNotice(app);
    // A program folder that went away is no reason to skip the search.
    RETRYING(app, [&] { platform::setCurrentFolder(st.Work.programFolder); });
    SearchOutcome outcome = SCANTREE(app, st.HomeFolder, searchProgress(app, true));
    app.tk.hide(app.core.EditHandle[10]);
    // The list is unchanged here, so the combo box needs no refresh. A search given up closes
    // without a message.
    if (outcome != SearchOutcome::Found) {
        restoreNotice(app);
        if (outcome == SearchOutcome::NothingFound)
            showEmptyFolderMessage(app, st.HomeFolder);
        return;
    }
    // The notice stays up while the list is saved and is taken down before the folder is shown.
    takeSearchResult(app, st.HomeFolder);
    FOLDERSAVE(app);
    restoreNotice(app);
    setFolderTitle(app);
    showFolder(app);
}

void OPENFOLDER(App& app) {
    app.core.RedrawPending = 1;
    std::string picked = app.tk.folderDialog(folderWindow(app), "フォルダの選択");
    if (picked.empty())
        return;
    OPENFOLDERAT(app, picked);
}

void OPENFOLDERAT(App& app, const std::string& picked) {
    FolderState& st = app.folders;
    // HomeFolder has no trailing "/", so the picked path must lose its own before the two are
    // compared as text.
    std::string root = withoutTrailingSlash(picked);
    if (root == st.HomeFolder) {
        // The saved list of the home folder; without a sound file the home folder is searched.
        if (!FOLDERLOAD(app)) {
            // SEARCHALL fills the combo box and shows the folder itself; going on would do both
            // twice.
            SEARCHALL(app);
            return;
        }
        FOLDERCOMBO(app);
    } else {
        SearchOutcome outcome = SCANTREE(app, root, searchProgress(app, false));
        if (outcome == SearchOutcome::NothingFound)
            showEmptyFolderMessage(app, root);
        if (outcome != SearchOutcome::Found)
            return;
        takeSearchResult(app, root);
    }
    // For an empty loaded list FOLDERCOMBO has already shown the message, and there is no folder
    // to show.
    if (st.FolderCount != 0)
        showFolder(app);
}

bool SELECTFOLDER(App& app, const std::string& folder) {
    FolderState& st = app.folders;
    // List entries end with "/", so "/pics/a" and "/pics/a/" are both looked up as "/pics/a/". The
    // root must not gain a second slash.
    const std::string entry = withoutTrailingSlash(folder) + (folder == "/" ? "" : "/");
    // Bounded by both the count and the vector's real size, so the search cannot run past the
    // entries.
    const auto end = st.FolderList.begin() +
                     std::min<std::ptrdiff_t>(st.FolderCount, std::ptrdiff_t(st.FolderList.size()));
    const auto found = std::find(st.FolderList.begin(), end, entry);
    if (found == end)
        return false;
    const auto index = std::int32_t(found - st.FolderList.begin());
    // The folder already selected counts as found but is not loaded again.
    if (index != st.FolderIndex) {
        st.FolderIndex = index;
        FOLDERCOMBO(app);
        showFolder(app);
    }
    return true;
}

int ICONHIT(App& app) {
    ui::Toolkit& tk = app.tk;
    ui::Point p = tk.cursorPos();
    ui::Handle under = tk.windowFromPoint(p);
    ui::Rect outer = tk.outerRect(folderWindow(app));
    // Turns screen coordinates into client ones. With the window at (0, 0), a frame of 4 and
    // caption and menu of 20 each, the pointer at (14, 54) becomes (10, 10), which is on the
    // button.
    int rx = p.x - outer.x - tk.frameWidth();
    int ry = p.y - outer.y - tk.frameHeight() - tk.captionHeight() - tk.menuHeight();
    // The inside of the frame that drawButtonLook draws from (3, 4) to (24, 25).
    bool onButton = rx >= 4 && rx <= 23 && ry >= 5 && ry <= 24;
    // The window test rejects a pointer over another window that covers the button.
    return under == folderWindow(app) && onButton ? 0 : -1;
}

void ICONHOVER(App& app) {
    ui::Toolkit& tk = app.tk;
    int hit = ICONHIT(app);
    if (hit == -1)
        return;
    drawToolTip(app);
    drawButtonLook(app, ButtonLook::Raised);
    ui::Handle window = folderWindow(app);
    RestPoll rest;
    do {
        if (tk.mouseDownIn(window, ui::MouseButton::Left)) {
            drawButtonLook(app, ButtonLook::Pressed);
            RestPoll held;
            // The dialog opens only after the button is released.
            while (tk.mouseDown(ui::MouseButton::Left))
                held(app);
            drawButtonLook(app, ButtonLook::Flat);
            OPENFOLDER(app);
            drawButtonLook(app, ButtonLook::Raised);
        }
        rest(app);
    } while (ICONHIT(app) == hit);
    // Whatever ended the hover, the button is left flat and the tip closed. If OPENFOLDER ran a
    // search, restoreNotice may have shrunk the notice already, and doing so again changes
    // nothing.
    drawButtonLook(app, ButtonLook::Flat);
    tk.setOuterSize(noticeWindow(app), 0, 0);
}
