#pragma once
// The desk of the tests. A test sets where the pointer goes, which buttons and keys are down, and
// queues the answer of every dialog and popup menu it expects; every dialog shown is recorded.
// A dialog that appears with no answer queued throws UnexpectedDialog, naming it, so the test
// fails at the point where the dialog came up.
#include "ui/Desk.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ui {

class UnexpectedDialog : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct ButtonState {
    bool left = false;
    bool right = false;
    bool middle = false;
};

class ScriptedDesk : public Desk {
public:
    // Sequences: each query takes the next entry; the last entry repeats.
    void setPointer(Point p) { setPointerPath({p}); }
    void setPointerPath(std::vector<Point> path);
    void setButtons(ButtonState state) { setButtonSequence({state}); }
    void setButtonSequence(std::vector<ButtonState> states); // one entry per button query
    // (a new sequence is new presses: what a dialog took before counts again)
    void setKey(int vkCode, bool down) { setKeySequence(vkCode, {down}); }
    void setKeySequence(int vkCode, std::vector<bool> states); // one entry per query of that key
    void setScreen(Size size, int depth = 32);
    void setWorkArea(std::optional<Rect> area) { workArea_ = area; } // default: the whole screen

    // Overrides of the toolkit's model; std::nullopt (the default) follows the model.
    void setWindowAt(std::optional<Handle> h) { windowAt_ = h; }
    void setFocus(std::optional<Handle> h) { focus_ = h; }
    void setForeground(std::optional<Handle> h) { foreground_ = h; }

    void queueAnswer(Answer a) { answers_.push_back(a); }
    void queueFile(std::string path) { files_.push_back(std::move(path)); } // open or save; ""
    void queueFolder(std::string path) { folders_.push_back(std::move(path)); }
    void queueColour(std::optional<ColorRef> c) { colours_.push_back(c); }
    void queuePopup(std::string item) { popups_.push_back(std::move(item)); } // or kMenuDismissed
    // The print dialog's answer: a PDF file to print into, or nullopt (cancelled).
    void queuePrint(std::optional<std::string> pdf) { prints_.push_back(std::move(pdf)); }
    void setPrinterAvailable(bool on) { printer_ = on; }
    void setPrintsToFile(bool on) { printsToFile_ = on; }
    // The user's part in the next modal dialog: typically set texts and click a button
    // (Toolkit::click), which ends the dialog through its own procedure.
    void queueModal(std::function<void(Toolkit&, Handle dialog)> actor) {
        modals_.push_back(std::move(actor));
    }

    // Runs as each message box comes up, before its answer: the user fixes the disk, say.
    std::function<void(const DialogRecord&)> onMessageBox;

    const std::vector<DialogRecord>& shown() const { return shown_; }
    void clearShown() { shown_.clear(); }
    bool answersLeft() const;

    int pointerQueries() const { return pointerQueries_; }
    const std::vector<std::string>& openedDocuments() const { return opened_; }

    Point pointer() override;
    bool buttonDown(MouseButton button) override;
    bool keyDown(int vkCode) override;
    Size screenSize() override { return screen_; }
    Rect workArea() override { return workArea_.value_or(Rect{0, 0, screen_.w, screen_.h}); }
    int screenDepth() override { return depth_; }
    Handle windowAt(Point screen, Handle model) override;
    Handle focus(Handle model) override { return focus_.value_or(model); }
    Handle foreground(Handle model) override { return foreground_.value_or(model); }
    Answer messageBox(const DialogRecord& shown) override;
    std::string fileDialog(const DialogRecord& shown) override;
    std::string folderDialog(const DialogRecord& shown) override;
    std::optional<ColorRef> colourDialog(const DialogRecord& shown) override;
    std::string popupMenu(const DialogRecord& shown) override;
    bool printerAvailable() override { return printer_; }
    bool printsToFile() override { return printsToFile_; }
    std::optional<std::string> printDialog(const DialogRecord& shown) override;
    void modalShown(Toolkit& tk, const DialogRecord& shown) override;
    void inputTaken() override { held_ = {true, true, true}; }
    bool openDocument(const std::string& path) override {
        opened_.push_back(path);
        return true;
    }
    bool waits() const override { return false; }

private:
    template <class T> static T next(std::vector<T>& seq, std::size_t& pos, T fallback);
    const DialogRecord& record(const DialogRecord& shown);
    [[noreturn]] static void unexpected(const DialogRecord& shown);

    std::vector<Point> pointerPath_{Point{}};
    std::size_t pointerPos_ = 0;
    int pointerQueries_ = 0;
    std::vector<ButtonState> buttons_{ButtonState{}};
    std::size_t buttonPos_ = 0;
    ButtonState held_; // buttons taken by a dialog: up until the script releases them
    std::map<int, std::vector<bool>> keys_;
    std::map<int, std::size_t> keyPos_;
    Size screen_{1280, 1024};
    std::optional<Rect> workArea_;
    int depth_ = 32;
    std::optional<Handle> windowAt_, focus_, foreground_;
    std::deque<Answer> answers_;
    std::deque<std::string> files_, folders_, popups_;
    std::deque<std::optional<ColorRef>> colours_;
    std::deque<std::optional<std::string>> prints_;
    bool printer_ = true;
    bool printsToFile_ = true;
    std::deque<std::function<void(Toolkit&, Handle)>> modals_;
    std::vector<DialogRecord> shown_;
    std::vector<std::string> opened_;
};

} // namespace ui
