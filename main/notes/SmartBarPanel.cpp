/*
 * Opens one floating window by the pointer around a SmartInputView and closes it again along two
 * paths. A send or Escape reaches closeAndReturn through the view's callbacks and hands the
 * keyboard back to the window noted before opening. Losing activation closes it after a short
 * delay and leaves the focus where the user put it. Both paths clear opened() before hiding, which
 * keeps one from following the other.
 */
#include "notes/SmartBarPanel.h"

#include "notes/SmartInputView.h"
#include "platform/OpenWindow.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/Services.h"
#include "stage/Geo.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Seconds between losing activation and closing; a panel that is active again by then stays open.
constexpr double kLostFocusCheck = 0.05;

}  // namespace

Services::Maker SmartBarPanel::openState() {
    return OpenWindow<SmartBarPanel>::maker();
}

QPointer<SmartBarPanel>& SmartBarPanel::opened() {
    return OpenWindow<SmartBarPanel>::get();
}

SmartBarPanel* SmartBarPanel::current() {
    return opened().data();
}

// Works in y-up coordinates, so visible.top() is the lower edge of the screen. With room around
// it, a pointer at (100, 500) gives x 118 and y 500 - 162 = 338, which puts the panel's top edge
// at 488, 12 below the pointer.
QPointF SmartBarPanel::placement(QPointF mouse, const QRectF& visible) {
    // The upper bounds are applied last, so they win on a screen too small for both.
    const double x =
        std::min(std::max(mouse.x() + 18, visible.left() + 8), visible.right() - (kWidth + 8));
    const double y = std::min(std::max(mouse.y() - (kHeight + 12), visible.top() + 8),
                              visible.bottom() - (kHeight + 8));
    return {x, y};
}

SmartBarPanel::SmartBarPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      dark_(PanelThemes::isDark(PanelThemes::current())) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    PanelThemes::setAppearance(this, PanelThemes::appearance(PanelThemes::current()));

    // The view's callbacks hold a weak pointer, so a call after the panel is deleted does nothing
    // or falls back to the pointer's position.
    QPointer<SmartBarPanel> weak(this);
    auto origin = [weak] {
        if (!weak) return Screens::cursor();
        return Screens::fromQt(QRectF(weak->frameGeometry())).center();
    };
    auto done = [weak] {
        if (weak) weak->closeAndReturn();
    };
    view_ = new SmartInputView(done, origin, true, this);
    view_->onExit = done;
    view_->setFixedWidth(int(kWidth) - 2 * kPadding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
}

void SmartBarPanel::show() {
    if (opened()) {
        opened()->QWidget::show();
        opened()->raise();
        opened()->activateWindow();
        return;
    }
    const QPointF mouse = Screens::cursor();
    const QPointF origin = placement(mouse, Geo::cursorScreen().visibleFrame);
    auto* panel = new SmartBarPanel;
    panel->adjustSize();
    // The top edge stays where the placement puts it; the fitted height
    // grows downwards from there.
    const QRectF frame(origin.x(), origin.y() + kHeight - panel->height(), panel->width(),
                       panel->height());
    const QRectF qt = Screens::toQt(frame);
    panel->move(int(std::lround(qt.x())), int(std::lround(qt.y())));
    opened() = panel;
    // Noted before the panel is shown and activated, or it could name the panel itself.
    panel->previousApp_ = ActiveWindow::current();
    panel->QWidget::show();
    panel->raise();
    panel->activateWindow();
}

void SmartBarPanel::closeAndReturn() {
    if (opened() != this) return;
    opened() = nullptr;
    hide();
    close();
    // close() deletes through deleteLater, so the member can still be read here.
    if (previousApp_) ActiveWindow::activate(*previousApp_);
}

void SmartBarPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || isActiveWindow()) return;
    QPointer<SmartBarPanel> weak(this);
    wait(kLostFocusCheck, [weak] {
        if (!weak || weak->isActiveWindow() || opened() != weak) return;
        opened() = nullptr;
        weak->hide();
        weak->close();
    });
}

void SmartBarPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel in, so that the one-pixel outline lies wholly inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    QColor material = Palette::background().resolve(dark_);
    material.setAlphaF(0.96f);
    p.fillPath(shape, material);
    p.setPen(QPen(Palette::line().resolve(dark_), 1));
    p.drawPath(shape);
}
