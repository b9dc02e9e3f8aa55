#include "platform/OverlayWindow.h"

#include "platform/LayerView.h"
#include "platform/Screens.h"
#include "platform/X11.h"
#include "platform/X11Presenter.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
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

// Outside the window manager: a managed window gets a frame, and the manager
// copies the input shape to that frame only when it notices the change in
// time; a frame without it swallows the clicks that should fall through.
// Unmanaged windows have no frame, never take focus, show on every workspace,
// and stay above managed ones, which the manager stacks below its own
// support window.
OverlayWindow::OverlayWindow(const QRectF& frame, int level, bool clickable)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint |
                           Qt::BypassWindowManagerHint),
      frame_(frame),
      level_(level),
      clickable_(clickable) {
    if (!clickable_) setWindowFlag(Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(qtGeometry(frame_));
}

OverlayWindow::~OverlayWindow() {
    shown().removeAll(this);
    // While the native window still exists.
    if (presentedView_) presentedView_->setPresenter(nullptr);
    presenter_.reset();
}

void OverlayWindow::setFrame(const QRectF& frame) {
    frame_ = frame;
    setGeometry(qtGeometry(frame_));
}

void OverlayWindow::present() {
    winId();  // the native window, so that its shape holds from the first map on
    startPresenting();
    setGeometry(qtGeometry(frame_));
    applyInputRegion();
    show();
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

void OverlayWindow::startPresenting() {
    if (presenter_) return;
    LayerView* view = nullptr;
    for (QObject* child : children()) {
        if (!child->isWidgetType()) continue;
        // Only the window is painted on screen, not its child widgets.
        if (view || !(view = qobject_cast<LayerView*>(child))) return;
    }
    if (!view) return;
    QPointer<OverlayWindow> self(this);
    presenter_ = X11Presenter::create(
        winId(), devicePixelRatioF(),
        [view](QPainter& painter, const QRegion& region) {
            painter.translate(view->pos());
            view->paintContent(painter, region.boundingRect().translated(-view->pos()));
        },
        [self] {
            if (self) self->stopPresenting();
        });
    if (!presenter_) return;
    presentedView_ = view;
    // Qt sends the window's paint events (exposes, resizes) without its
    // backing store; paintEvent() hands them to the presenter.
    setAttribute(Qt::WA_PaintOnScreen);
    view->setPresenter(presenter_.get());
}

void OverlayWindow::stopPresenting() {
    if (!presenter_) return;
    if (presentedView_) presentedView_->setPresenter(nullptr);
    presentedView_ = nullptr;
    presenter_.reset();
    setAttribute(Qt::WA_PaintOnScreen, false);
    update();
}

QPaintEngine* OverlayWindow::paintEngine() const {
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void OverlayWindow::paintEvent(QPaintEvent* event) {
    // Rendered into an image (grab()) even while presented: Qt redirects it.
    if (presenter_ && !redirected(nullptr)) presenter_->expose(event->region(), size());
}

void OverlayWindow::hideEvent(QHideEvent* event) {
    if (presenter_) presenter_->release();
    QWidget::hideEvent(event);
}

void OverlayWindow::childEvent(QChildEvent* event) {
    if (event->added() && event->child()->isWidgetType() && event->child() != presentedView_)
        stopPresenting();
    QWidget::childEvent(event);
}

QList<OverlayWindow*> OverlayWindow::presented() {
    QList<OverlayWindow*> list;
    for (const auto& w : shown()) {
        if (w) list << w.data();
    }
    return list;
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
