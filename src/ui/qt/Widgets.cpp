#include "ui/qt/Widgets.h"

#include "ui/qt/DisplayProfile.h"
#include "ui/qt/Keys.h"
#include "ui/qt/ToolkitImpl.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

namespace ui {

Canvas::Canvas(Object& object, QWidget* parent, int inset)
    : QWidget(parent), object_(object), inset_(inset) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

// The pictures of the image window and the thumbnail window are shown in the display's colour
// profile, where it has one.
bool Canvas::colourManaged() const {
    return object_.form == "FORM3" || object_.form == "FORM5";
}

void Canvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    platform::Surface& s = object_.surface;
    if (s.width > 0 && s.height > 0) {
        const QRect area = e->rect().translated(-inset_, -inset_) & QRect(0, 0, s.width, s.height);
        const QImage shown = colourManaged() ? inDisplayProfile(s, area) : QImage();
        if (shown.isNull()) {
            QImage img(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height,
                       s.width * 4, QImage::Format_RGB32);
            p.drawImage(inset_, inset_, img);
        } else {
            p.drawImage(area.topLeft() + QPoint(inset_, inset_), shown);
        }
    }
    // Whatever the surface does not cover shows the background colour.
    QColor back = qcolour(object_.back);
    if (width() > s.width + inset_)
        p.fillRect(s.width + inset_, 0, width() - s.width - inset_, height(), back);
    if (height() > s.height + inset_)
        p.fillRect(0, s.height + inset_, width(), height() - s.height - inset_, back);
    if (inset_ > 0) { // sunken frame: dark grey and black above-left, white and light below-right
        int r = width() - 1, b = height() - 1;
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
        p.setPen(QColor(255, 255, 255));
        p.drawLine(0, b, r, b);
        p.drawLine(r, 0, r, b);
        if (inset_ > 1) {
            p.setPen(QColor(0, 0, 0));
            p.drawLine(1, 1, r - 1, 1);
            p.drawLine(1, 1, 1, b - 1);
            p.setPen(QColor(192, 192, 192));
            p.drawLine(1, b - 1, r - 1, b - 1);
            p.drawLine(r - 1, 1, r - 1, b - 1);
        }
    }
}

// The wheel over a window's own area (not over its controls, which keep it).
void Canvas::wheelEvent(QWheelEvent* e) {
    constexpr int kNotch = 120;
    const bool ownArea =
        object_.kind == Object::Kind::Window && childAt(e->position().toPoint()) == nullptr;
    if (!ownArea || !object_.raisesWheel) {
        e->ignore();
        return;
    }
    e->accept();
    wheelAngle_ += e->angleDelta().y();
    const int notches = wheelAngle_ / kNotch;
    wheelAngle_ -= notches * kNotch;
    if (notches != 0)
        if (auto* w = dynamic_cast<WindowWidget*>(object_.widget.data()))
            w->wheelTurned(notches);
}

WindowWidget::WindowWidget(Toolkit::Impl& impl, Handle handle)
    : QWidget(nullptr), impl_(impl), handle_(handle) {
    setMouseTracking(true);
}

void WindowWidget::closeEvent(QCloseEvent* e) {
    e->ignore();
    Object* o = impl_.find(handle_);
    if (o)
        impl_.queueEvent(EventKind::QueryClose, handle_, 0, o->form);
}

// Keys no control took: Enter presses a button. Windows that raise keys get the others, but
// never those typed into a box or list, nor Alt keys (menus). Ctrl keys come here only when no
// accelerator of the window took them.
void WindowWidget::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == 0 && impl_.enterPressed(handle_))
        return;
    const bool typing = typingFocus(focusWidget());
    const int code = windowKeyOf(*e);
    if (typing || code == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    impl_.queueKey(handle_, code, e->isAutoRepeat());
}

void WindowWidget::resizeEvent(QResizeEvent*) {
    impl_.userResized(handle_, size());
}

void WindowWidget::moveEvent(QMoveEvent*) {
    impl_.userMoved(handle_, geometry().topLeft());
}

void WindowWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::WindowStateChange)
        impl_.stateChanged(handle_, isMinimized());
    else if (e->type() == QEvent::ActivationChange && isActiveWindow())
        impl_.activated(handle_);
    QWidget::changeEvent(e);
}

void WindowWidget::wheelTurned(int notches) {
    impl_.queueWheel(handle_, notches);
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* e) {
    Object* o = impl_.find(handle_);
    if (o && o->acceptsFiles && e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void WindowWidget::dropEvent(QDropEvent* e) {
    Object* o = impl_.find(handle_);
    if (!o || !o->acceptsFiles)
        return;
    std::vector<std::string> paths;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) // the bytes of the name, even where they are not UTF-8
            paths.push_back(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8())
                                .toStdString());
    e->acceptProposedAction();
    if (!paths.empty())
        impl_.queueEvent(EventKind::DropFiles, handle_, 0, o->form, std::move(paths));
}

} // namespace ui
