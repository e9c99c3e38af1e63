#include "fileops/CopyMove.h"

#include "core/App.h"
#include "fileops/Delete.h"
#include "fileops/Forms.h"
#include "fileops/Previews.h"
#include "folders/Recovery.h"
#include "ui/Toolkit.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kFormWidth = 496;
constexpr int kFormHeight = 300; // with the button row
constexpr int kMessageWidth = 380;
constexpr int kMessageFont = 15;
constexpr int kSmallestMessageFont = kMessageFont - 3; // smaller is hard to read
constexpr int kView30 = 30, kView31 = 31;
constexpr int kCopyIconBitmap = 20; // "COPY2EX" in the bitmap table

// Command codes of FORM6 (and the close request of the views), read by the question loop.
enum Code : int {
    CodeCheck1 = CmdCheck1,
    CodeCheck2 = CmdCheck2,
    CodeCheck3 = CmdCheck3,
    CodeCheck4 = CmdCheck4,
    AnswerYes = CmdAnswerYes,
    AnswerAll = CmdAnswerAll,
    AnswerNo = CmdAnswerNo,
    AnswerStop = CmdAnswerStop,
    CodeViewClose = CmdCloseNoticeOrView,
};

enum class Step { Next, Stop, GaveUp, SameFolder };

ui::Handle copyWindow(App& app) {
    return app.core.WindowHandle[WinCopy];
}

bool windowAlive(App& app, int number) {
    const ui::Handle h = app.core.WindowHandle[number];
    return h != 0 && app.tk.exists(h);
}

ui::Handle part(App& app, const char* name) {
    return app.tk.control(copyWindow(app), name);
}

bool moving(App& app) {
    return app.fileops.OperationText == kModeMove;
}

// A move keeps the source of a file it does not copy.
void keepSource(App& app, ImageEntry& e) {
    if (moving(app) && e.mark == 1)
        e.mark = 2;
}

void showGroup(App& app, std::initializer_list<const char*> names, bool on) {
    for (const char* n : names) {
        const ui::Handle h = part(app, n);
        on ? app.tk.show(h) : app.tk.hide(h);
    }
}

// Progress layout: labels at 100 and values at 148, nothing to click. Question layout: the
// template places, with previews, check boxes and buttons.
void applyLayout(App& app, bool question) {
    ui::Toolkit& tk = app.tk;
    const int labelX = question ? 208 : 100;
    const int valuesX = question ? 256 : 148;
    const char* labels[] = {"TEXT1", "TEXT2", "TEXT3", "TEXT4", "TEXT5", "TEXT6"};
    const int labelY[] = {72, 88, 104, 168, 184, 200};
    for (int i = 0; i < 6; ++i)
        tk.move(part(app, labels[i]), labelX, labelY[i]);
    tk.move(part(app, "PICTURE5"), valuesX, 64);
    tk.move(part(app, "PICTURE6"), valuesX, 160);
    showGroup(app,
              {"CHECK1", "CHECK2", "CHECK3", "CHECK4", "BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5",
               "PICTURE3", "PICTURE4"},
              question);
}

// The three rows of a values box: path, size text, date text.
void fillValues(App& app, const char* box, const std::string& path, const std::string& size,
                const std::string& date) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle h = part(app, box);
    tk.clear(h);
    const std::string* values[] = {&path, &size, &date};
    for (int row = 0; row < 3; ++row) {
        tk.drawText(h, 4, 8 + 16 * row, "：", 0x000000);
        tk.drawText(h, 16, 8 + 16 * row, *values[row], 0x000000);
    }
}

void drawCopyIcon(App& app, ui::Handle w) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle table = app.core.Bitmap[kCopyIconBitmap];
    if (table != 0 && tk.isBitmap(table)) {
        tk.drawBitmap(w, table, 48, 4);
        return;
    }
    const ui::Handle icon = tk.loadResourceBitmap("COPY2EX");
    if (icon != 0) {
        tk.drawBitmap(w, icon, 48, 4);
        tk.deleteBitmap(icon);
    }
}

void setFonts(App& app, ui::Handle w) {
    ui::Toolkit& tk = app.tk;
    tk.setFontSize(w, 15);
    for (const char* n :
         {"GROUP1", "GROUP2", "CHECK1", "CHECK2", "CHECK3", "CHECK4", "PICTURE3", "PICTURE4",
          "PICTURE5", "PICTURE6", "TEXT1", "TEXT2", "TEXT3", "TEXT4", "TEXT5", "TEXT6"})
        tk.setFontSize(part(app, n), 12);
    tk.setFontSize(part(app, "PICTURE7"), kMessageFont);
    for (const char* n : {"BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5"})
        tk.setFontSize(part(app, n), 14);
}

void openCopyForm(App& app) {
    ui::Toolkit& tk = app.tk;
    if (!tk.hasForm("FORM6"))
        registerFileOpsForms(tk);
    const ui::Handle w = tk.createWindow("FORM6");
    app.core.WindowHandle[WinCopy] = w;
    setFonts(app, w);
    fileops::drawSunkenFrame(app, part(app, "PICTURE3"));
    fileops::drawSunkenFrame(app, part(app, "PICTURE4"));
    fillValues(app, "PICTURE5", "", "", "");
    fillValues(app, "PICTURE6", "", "", "");
    drawCopyIcon(app, w);
    applyLayout(app, false);
    tk.move(w, (tk.screenWidth() - kFormWidth) / 2, (tk.screenHeight() - kFormHeight) / 2);
    tk.show(w);
    tk.raise(w);
    app.fileops.OverwriteAll = 0;
    app.fileops.Enlarged = 0;
}

void closeWindow(App& app, int number) {
    if (windowAlive(app, number))
        app.tk.destroyWindow(app.core.WindowHandle[number]);
    app.core.WindowHandle[number] = 0;
}

void closeCopyForm(App& app) {
    closeWindow(app, kView30);
    closeWindow(app, kView31);
    closeWindow(app, WinCopy);
}

// The inner event loop of the question: views open and close, the four buttons answer. Every
// other command is dropped. A confirmation window taken away by the window system stops.
int awaitAnswer(App& app) {
    ui::Toolkit& tk = app.tk;
    CoreState& c = app.core;
    c.CommandCode = 0;
    for (;;) {
        if (!tk.eventPending() && !tk.waitForEvent(10))
            continue;
        c.CommandCode = 0;
        tk.deliverEvent();
        const int code = c.CommandCode;
        c.CommandCode = 0;
        if (!windowAlive(app, WinCopy) || c.EndRequested)
            return AnswerStop; // the program ends: what is not copied yet stays as it is
        switch (code) {
        case CodeCheck1:
            tk.setChecked(part(app, "CHECK1"), true);
            break;
        case CodeCheck3:
            tk.setChecked(part(app, "CHECK3"), true);
            break;
        case CodeCheck2:
            ORIGVIEW(app, kView30, tk.checked(part(app, "CHECK2")));
            break;
        case CodeCheck4:
            ORIGVIEW(app, kView31, tk.checked(part(app, "CHECK4")));
            break;
        case CodeViewClose:
            ORIGVIEWCLOSE(app);
            break;
        case AnswerAll:
            app.fileops.OverwriteAll = 1;
            tk.inputTaken();
            return code;
        case AnswerYes:
        case AnswerNo:
        case AnswerStop:
            tk.inputTaken(); // the click on the answer reaches no window behind
            return code;
        default:
            break;
        }
    }
}

// The size and date of an existing destination file; empty texts when it cannot be examined.
std::pair<std::string, std::string> destinationTexts(App& app, const std::string& path) {
    try {
        const FileOpsState& s = app.fileops;
        const auto bytes = static_cast<long long>(platform::fileSize(path));
        return {sizeText(s.DestinationWidth, s.DestinationHeight, bytes),
                destinationDateText(platform::fileTimes(path).modified)};
    } catch (const platform::PlatformError&) {
        return {"", ""};
    }
}

int askOverwrite(App& app, const ImageEntry& e, const std::string& source,
                 const std::string& target) {
    ui::Toolkit& tk = app.tk;
    FileOpsState& s = app.fileops;
    s.SourcePath = source;
    s.DestinationPath = target;
    const ui::Size from = fileops::drawPreview(app, part(app, "PICTURE3"), source);
    const ui::Size to = fileops::drawPreview(app, part(app, "PICTURE4"), target);
    s.SourceWidth = from.w;
    s.SourceHeight = from.h;
    s.DestinationWidth = to.w;
    s.DestinationHeight = to.h;
    FITMESSAGE(app, e.fileName, " は既に存在します。上書きしますか？");
    const auto [size, date] = destinationTexts(app, target);
    fillValues(app, "PICTURE6", target, size, date);
    applyLayout(app, true);
    tk.setChecked(part(app, "CHECK1"), true);
    tk.setChecked(part(app, "CHECK3"), true);
    if (s.Enlarged == 0) {
        tk.setOuterSize(copyWindow(app), kFormWidth, kFormHeight);
        s.Enlarged = 1;
    }
    const int answer = awaitAnswer(app);
    if (!windowAlive(app, WinCopy))
        return answer;
    // The views belong to this question: the next one asks about other files.
    ORIGVIEW(app, kView30, false);
    ORIGVIEW(app, kView31, false);
    applyLayout(app, false);
    return answer;
}

// A file the copy must leave alone, told to the user; a move keeps its source.
Step refuse(App& app, ImageEntry& e, const std::string& text) {
    app.tk.messageBox(0, text, "コピー禁止");
    keepSource(app, e);
    return Step::Next;
}

bool sameFile(const platform::FileStamp& a, const platform::FileStamp& b) {
    return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

Step copyEntry(App& app, int i) {
    ImageEntry& e = app.folders.ImageList[i];
    const FileOpsState& s = app.fileops;
    const std::string source = s.SourceFolder + e.fileName;
    const std::string target = s.DestinationFolder + e.fileName;
    const std::string size = sizeText(e.width, e.height, e.fileSize);
    const std::string date = sourceDateText(e);
    fillValues(app, "PICTURE5", source, size, date);
    int answer = AnswerYes;
    if (platform::fileExists(target) && s.OverwriteAll == 0)
        answer = askOverwrite(app, e, source, target);
    if (answer == AnswerStop)
        return Step::Stop;
    if (answer == AnswerNo) {
        keepSource(app, e);
        return Step::Next;
    }
    FITMESSAGE(app, e.fileName, " をコピー中です。");
    fillValues(app, "PICTURE6", target, size, date);
    app.tk.processPending();
    if (platform::fileExists(target) && platform::isReadOnly(target))
        return refuse(app, e, target + " は読み込み専用なのでコピー出来ません。");
    if (platform::folderExists(target))
        return refuse(app, e, target + " は同じ名前のフォルダがあるのでコピー出来ません。");
    if (!platform::fileExists(source))
        return refuse(app, e, source + " が見つからないのでコピー出来ません。");
    app.core.OperationCode = OpCopyMove;
    const platform::FileStamp before = platform::fileStamp(source);
    // Flushed once for the whole batch: a move waits for that flush before deleting any source.
    const bool copied =
        RETRYING(app, [&] { platform::copyFile(source, target, platform::Durability::Deferred); });
    if (!copied)
        return Step::GaveUp;
    // The copy took the place of its own source: the destination is the source folder seen
    // through another mount. The source now holds the same bytes under a new inode.
    return sameFile(before, platform::fileStamp(source)) ? Step::Next : Step::SameFolder;
}

// The marks as they were before the copy: a move found to be into its own folder deletes nothing.
void restoreMarks(App& app) {
    FolderState& f = app.folders;
    for (int i = 0; i < f.ImageCount; ++i)
        if (f.ImageList[i].mark == 2)
            f.ImageList[i].mark = 1;
}

Step copyLoop(App& app) {
    FolderState& f = app.folders;
    for (int i = 0; i < f.ImageCount; ++i) {
        if (f.ImageList[i].mark == 0)
            continue;
        app.fileops.CopyIndex = i;
        const Step step = copyEntry(app, i);
        if (step == Step::GaveUp || step == Step::SameFolder)
            return step;
        if (step == Step::Stop) {
            for (int j = i; j < f.ImageCount; ++j)
                keepSource(app, f.ImageList[j]);
            return step;
        }
    }
    return Step::Next;
}

std::string chooseFolder(App& app, const std::string& mode, int ownerWindow) {
    std::string folder =
        app.tk.folderDialog(app.core.WindowHandle[ownerWindow], "ファイルの" + mode);
    if (folder.empty() || !platform::folderExists(folder))
        return "";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

// The shown image stands in for ImageList entry 0 while COPYMOVE runs on a list of one.
class ShownAsList {
public:
    explicit ShownAsList(App& app) : app_(app), count_(app.folders.ImageCount) {
        exchange();
        app.folders.ImageCount = 1;
        app.folders.ImageList[0].mark = 1;
    }
    ~ShownAsList() {
        app_.folders.ImageCount = count_;
        exchange();
    }
    ShownAsList(const ShownAsList&) = delete;
    ShownAsList& operator=(const ShownAsList&) = delete;

private:
    void exchange() { std::swap(app_.viewer.CurrentEntry, app_.folders.ImageList[0]); }
    App& app_;
    std::int32_t count_;
};

void saySameFolder(App& app, int ownerWindow) {
    app.tk.messageBox(app.core.WindowHandle[ownerWindow], "送り側と受け側のフォルダ名が同じです。",
                      "エ ラ ー");
}

std::string upToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

// The copies of a move are on the disk before any source goes, so that a crash or a failing disk
// never loses both. False when the handler gave the flush up: then every source stays.
// Whether the copy of a moved file can be seen apart from its source, checked again right
// before the source goes: the folder not its own under another mount, the copy there and not
// the source itself.
bool copySeparate(App& app, const std::string& name) {
    const FileOpsState& s = app.fileops;
    const platform::FileStamp from = platform::fileStamp(s.SourceFolder + name);
    const platform::FileStamp to = platform::fileStamp(s.DestinationFolder + name);
    return to.exists && !sameFile(from, to);
}

// False when the destination turned out to be the source folder: then no source goes.
bool destinationApart(App& app) {
    const FileOpsState& s = app.fileops;
    if (!sameFolder(s.SourceFolder, s.DestinationFolder))
        return true;
    saySameFolder(app, s.OwnerWindow);
    return false;
}

bool copiesOnDisk(App& app) {
    app.core.OperationCode = OpCopyMove;
    const std::string& folder = app.fileops.DestinationFolder;
    return RETRYING(app, [&] { platform::syncFileSystemOf(folder); });
}

} // namespace

std::string sizeText(int width, int height, long long bytes) {
    return std::to_string(width) + "x" + std::to_string(height) + " , " + std::to_string(bytes) +
           "バイト";
}

std::string sourceDateText(const ImageEntry& e) {
    return std::to_string(e.year) + "年" + std::to_string(e.month) + "月" + std::to_string(e.day) +
           "日" + std::to_string(e.hour) + "時" + std::to_string(e.minute) + "分" +
           std::to_string(e.second) + "秒";
}

std::string destinationDateText(const platform::LocalTime& t) {
    char text[96];
    std::snprintf(text, sizeof text, "%04d年%02d月%02d日%02d時%02d分%02d秒", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return a == b;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    return seenThrough(a, b) || seenThrough(b, a);
}

bool seenThrough(const std::string& a, const std::string& b) {
    const std::string folderB = b.empty() || b.back() == '/' ? b : b + '/';
    const std::string folderA = a.empty() || a.back() == '/' ? a : a + '/';
    std::string probe = folderB + ".lumicade-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false; // a folder one may not write: nothing will be copied into it
    ::close(fd);
    struct stat st {};
    const bool seen = ::lstat((folderA + probe.substr(folderB.size())).c_str(), &st) == 0;
    ::unlink(probe.c_str());
    return seen;
}

CopyResult COPYMOVE(App& app, const std::string& mode, int ownerWindow) {
    FileOpsState& s = app.fileops;
    s.Cancelled = true;
    s.OperationText = mode;
    s.OwnerWindow = ownerWindow;
    const std::string folder = chooseFolder(app, mode, ownerWindow);
    if (folder.empty())
        return CopyResult::Cancelled;
    s.SourceFolder = upToNul(app.folders.ImageList[0].folder);
    s.DestinationFolder = folder;
    if (sameFolder(s.SourceFolder, s.DestinationFolder)) {
        saySameFolder(app, ownerWindow);
        return CopyResult::Cancelled;
    }
    app.core.OperationCode = OpCopyMove;
    openCopyForm(app);
    const Step last = copyLoop(app);
    closeCopyForm(app);
    app.core.CommandCode = 0;
    if (last == Step::SameFolder) {
        restoreMarks(app);
        saySameFolder(app, ownerWindow);
        return CopyResult::Cancelled;
    }
    s.Cancelled = false;
    return CopyResult::Done;
}

void MOVEFINISH(App& app) {
    if (app.fileops.Cancelled)
        return;
    FolderState& f = app.folders;
    if (!destinationApart(app)) {
        restoreMarks(app);
        return;
    }
    bool copied = false;
    for (int i = 0; i < f.ImageCount; ++i) {
        ImageEntry& e = f.ImageList[i];
        if (e.mark == 1 && !copySeparate(app, e.fileName))
            e.mark = 2;
        copied = copied || e.mark == 1;
    }
    if (!copied) {
        restoreMarks(app);
        return;
    }
    if (copiesOnDisk(app))
        DELETEMARKEDSTEP(app);
}

void COPYMARKED(App& app) {
    COPYMOVE(app, kModeCopy, WinThumbs);
}

void MOVEMARKED(App& app) {
    if (COPYMOVE(app, kModeMove, WinThumbs) == CopyResult::Done)
        MOVEFINISH(app);
}

void COPYSHOWN(App& app) {
    {
        ShownAsList shown(app);
        COPYMOVE(app, kModeCopy, WinImage);
    }
    app.viewer.CurrentEntry.mark = 0;
}

void MOVESHOWN(App& app) {
    CopyResult result;
    {
        ShownAsList shown(app);
        result = COPYMOVE(app, kModeMove, WinImage);
    }
    ImageEntry& e = app.viewer.CurrentEntry;
    const std::uint8_t mark = e.mark;
    e.mark = 0;
    if (result == CopyResult::Cancelled || mark != 1)
        return;
    if (!destinationApart(app) || !copySeparate(app, upToNul(e.fileName)) || !copiesOnDisk(app))
        return;
    DELETESHOWNSTEP(app, upToNul(e.folder) + upToNul(e.fileName));
}

namespace {

// The name without characters from its middle, "…" in their place; cuts fall between UTF-8
// characters.
std::string elidedName(const std::string& name, std::size_t cut) {
    auto boundary = [&](std::size_t i) {
        while (i < name.size() && (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            ++i;
        return i;
    };
    const std::size_t from = boundary(name.size() / 2 - std::min(cut, name.size()) / 2);
    const std::size_t to = boundary(std::min(name.size(), from + cut));
    return name.substr(0, from) + "…" + name.substr(to);
}

} // namespace

std::string FITMESSAGE(App& app, const std::string& name, const std::string& rest) {
    ui::Toolkit& tk = app.tk;
    const ui::Handle box = part(app, "PICTURE7");
    tk.clear(box);
    int size = kMessageFont;
    tk.setFontSize(box, size);
    std::string text = name + rest;
    while (tk.textWidth(box, text) > kMessageWidth && size > kSmallestMessageFont)
        tk.setFontSize(box, --size);
    // Still too long: the name loses its middle rather than the text its size.
    for (std::size_t cut = 1; tk.textWidth(box, text) > kMessageWidth && cut <= name.size(); ++cut)
        text = elidedName(name, cut) + rest;
    tk.drawText(box, 0, 0, text, 0x000000);
    return text;
}

void ORIGVIEW(App& app, int view, bool open) {
    closeWindow(app, view);
    const char* check = view == kView30 ? "CHECK2" : "CHECK4";
    if (!open) {
        if (windowAlive(app, WinCopy))
            app.tk.setChecked(part(app, check), false);
        return;
    }
    const FileOpsState& s = app.fileops;
    const bool source = view == kView30;
    const ui::Handle w =
        fileops::openActualSizeView(app, source ? s.SourcePath : s.DestinationPath,
                                    source ? ui::Size{s.SourceWidth, s.SourceHeight}
                                           : ui::Size{s.DestinationWidth, s.DestinationHeight});
    // Side by side: the source on the left half of the screen, the destination on the right.
    app.tk.move(w, source ? 0 : app.tk.screenWidth() / 2, 0);
    app.core.WindowHandle[view] = w;
}

void ORIGVIEWCLOSE(App& app) {
    // The close request names its window; the foreground window is only the fallback.
    const ui::Handle asked = app.core.CloseRequestWindow;
    app.core.CloseRequestWindow = 0;
    const ui::Handle front = asked != 0 ? asked : app.tk.foregroundWindow();
    const bool has30 = windowAlive(app, kView30), has31 = windowAlive(app, kView31);
    if (has30 && front == app.core.WindowHandle[kView30]) {
        ORIGVIEW(app, kView30, false);
        return;
    }
    if (has31 && front == app.core.WindowHandle[kView31]) {
        ORIGVIEW(app, kView31, false);
        return;
    }
    if (asked != 0)
        return; // the request was for another window of this template
    // A close box clicked without activating its window: with one view and no plug-in notice (the
    // other window of this template) open, the request can only be that view's.
    if (windowAlive(app, WinPluginNotice) || has30 == has31)
        return;
    ORIGVIEW(app, has30 ? kView30 : kView31, false);
}
