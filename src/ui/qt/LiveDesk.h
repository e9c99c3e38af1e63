/*
 * Declares a desk that carries input state between calls: eventFilter gathers presses, buttonDown
 * and keyDown read them, and inputTaken discards them once a dialog has used them.
 */
#pragma once
// The desk of the running program: Qt's pointer, buttons and keys, and real dialogs.
#include "ui/Desk.h"
#include "ui/Toolkit.h"

#include <QElapsedTimer>
#include <QObject>

namespace ui {

class LiveDesk : public Desk, public QObject {
public:
    // Call once before the other methods: impl_ is null until then. The desk does not own impl.
    void attach(Toolkit::Impl& impl);

    Point pointer() override;
    bool buttonDown(MouseButton button) override;
    bool keyDown(int vkCode) override;
    Size screenSize() override;
    Rect workArea() override;
    int screenDepth() override { return 32; }
    Handle windowAt(Point screen, Handle model) override;
    Handle focus(Handle model) override;
    Handle foreground(Handle model) override;
    Answer messageBox(const DialogRecord& shown) override;
    std::string fileDialog(const DialogRecord& shown) override;
    std::string folderDialog(const DialogRecord& shown) override;
    std::optional<ColorRef> colourDialog(const DialogRecord& shown) override;
    std::string popupMenu(const DialogRecord& shown) override;
    bool printerAvailable() override;
    bool printsToFile() override;
    std::optional<std::string> printDialog(const DialogRecord& shown) override;
    void modalShown(Toolkit& tk, const DialogRecord& shown) override;
    void inputTaken() override;
    bool openDocument(const std::string& path) override;
    bool waits() const override { return true; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // the key tracker

private:
    QWidget* ownerWidget(Handle owner);
    Toolkit::Impl* impl_ = nullptr;
    // Presses buttonDown has not yet reported, so that a click shorter than a poll is not lost.
    Qt::MouseButtons pressedSinceRead_;
    Qt::MouseButtons heldSinceTaken_; // down when a dialog took its input: up until released
    // Runs from the latest press of any button and tells buttonDown when an unread press is too
    // old.
    QElapsedTimer pressedAt_;
};

} // namespace ui
