#include "platform/OverlayWindow.h"

#include "platform/Screens.h"
#include "platform/X11.h"

#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// Shown overlays in the order they were last presented.
QList<QPointer<OverlayWindow>>& shown() {
    static QList<QPointer<OverlayWindow>> list;
    return list;
}

QRect qtGeometry(const QRectF& frame) {
    const QRectF r = Screens::toQt(frame);
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())),
                 std::max(1, int(std::lround(r.width()))),
                 std::max(1, int(std::lround(r.height()))));
}

}  // namespace

OverlayWindow::OverlayWindow(const QRectF& frame, int level, bool clickable)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      frame_(frame),
      level_(level),
      clickable_(clickable) {
    // Set before the native window exists, so that it holds from the first
    // map on: the window manager copies input shapes to its frame when it
    // takes the window in, and may miss a change made just after.
    if (!clickable_) setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(qtGeometry(frame_));
}

OverlayWindow::~OverlayWindow() {
    shown().removeAll(this);
}

void OverlayWindow::setFrame(const QRectF& frame) {
    frame_ = frame;
    setGeometry(qtGeometry(frame_));
}

void OverlayWindow::present() {
    if (!windowHandle() || !windowHandle()->handle()) {
        winId();  // the native window, so that it can be marked before it is mapped
        X11::setOnAllDesktops(windowHandle());
    }
    setGeometry(qtGeometry(frame_));
    // The shape is set before the map for the window manager's frame, and
    // again after it for the window itself.
    applyInputRegion();
    show();
    applyInputRegion();
    shown().removeAll(this);
    shown().append(this);
    restack();
}

void OverlayWindow::withdraw() {
    shown().removeAll(this);
    hide();
}

void OverlayWindow::setInputRegion(const QRegion& region) {
    inputRegion_ = region;
    if (isVisible()) applyInputRegion();
}

void OverlayWindow::applyInputRegion() {
    QWindow* window = windowHandle();
    if (!window) return;
    if (!clickable_) return;  // Qt::WindowTransparentForInput since creation
    X11::setInputRegion(window, inputRegion_);
}

QList<OverlayWindow*> OverlayWindow::stack() {
    QList<OverlayWindow*> list;
    for (const auto& w : shown()) {
        if (w && w->isVisible()) list << w.data();
    }
    std::stable_sort(list.begin(), list.end(),
                     [](OverlayWindow* a, OverlayWindow* b) { return a->level_ < b->level_; });
    return list;
}

void OverlayWindow::restack() {
    // All overlays share the window manager's "above" layer; raising them
    // lowest level first leaves the highest level on top. Only X11 stacks.
    if (!X11::available()) return;
    for (OverlayWindow* w : stack()) w->raise();
}
