#pragma once
// The widgets that present the toolkit's windows and picture boxes.
#include "ui/Toolkit.h"

#include <QWidget>

namespace ui {

struct Object;

// Presents an object's surface; never draws on its own.
class Canvas : public QWidget {
public:
    Canvas(Object& object, QWidget* parent, int inset);
    int inset() const { return inset_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    bool colourManaged() const;

    Object& object_;
    int inset_;          // a sunken border of this width around the surface
    int wheelAngle_ = 0; // what fine-grained wheels turned short of a notch
};

// A top-level window: the menu bar (when attached) above the client canvas. Close requests are
// refused and queued; the user's moves, resizes, drops and minimising flow back to the model.
class WindowWidget : public QWidget {
public:
    WindowWidget(Toolkit::Impl& impl, Handle handle);
    void wheelTurned(int notches); // from the window's canvas

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    Toolkit::Impl& impl_;
    Handle handle_;
};

} // namespace ui
