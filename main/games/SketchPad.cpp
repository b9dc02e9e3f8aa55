/*
 * Records mouse drags as lines of points and paints them through SketchView::paint(). The mouse
 * handlers only forward to dragChanged() and dragEnded(), and drawing_ tells whether the next
 * location extends the last line or opens a new one.
 */
#include "games/SketchPad.h"

#include "games/NoteInk.h"
#include "games/SketchSize.h"
#include "games/SketchView.h"
#include "stage/Palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

SketchPad::SketchPad(QWidget* parent) : QWidget(parent), ink_(NoteInk::color()) {
    setFixedSize(SketchSize::base().toSize());
    setCursor(Qt::CrossCursor);
}

void SketchPad::setLines(const QList<GameLine>& lines) {
    // This comes before the comparison, so even an equal drawing ends the running line and the
    // next location opens a new one.
    drawing_ = false;
    if (lines == lines_) return;
    lines_ = lines;
    update();
}

void SketchPad::setEnabledForDrawing(bool enabled) {
    enabled_ = enabled;
}

void SketchPad::setInk(const QColor& ink) {
    ink_ = ink;
    update();
}

void SketchPad::dragChanged(const QPointF& location) {
    if (!enabled_) return;
    const QSizeF base = SketchSize::base();
    // Qt keeps sending moves to the pressed widget when the pointer leaves it, so (250, -3) is
    // stored as (240, 0).
    const QPointF point(std::clamp(location.x(), 0.0, base.width()),
                        std::clamp(location.y(), 0.0, base.height()));
    // The check for an empty list protects last(), which needs at least one line.
    if (drawing_ && !lines_.isEmpty()) {
        lines_.last().points.append(point);
    } else {
        lines_.append(GameLine{{point}});
        drawing_ = true;
    }
    update();
    emit linesChanged(lines_);
}

void SketchPad::dragEnded() {
    drawing_ = false;
}

void SketchPad::paintEvent(QPaintEvent*) {
    QPainter p(this);
    SketchView::paint(p, QRectF(rect()), lines_, ink_, Palette::line().on(this));
}

void SketchPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragChanged(event->position());
}

void SketchPad::mouseMoveEvent(QMouseEvent* event) {
    // A move can also arrive with another button held, which must not draw.
    if (event->buttons() & Qt::LeftButton) dragChanged(event->position());
}

void SketchPad::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragEnded();
}
