/*
 * Records mouse strokes as points with times and paints them. A press starts a stroke, moves
 * extend it and the release reports the whole list through onChange. Points are stored with y up
 * and flipped back for painting, so local() and paintStrokes() must stay mirror images of each
 * other.
 */
#include "notes/InkView.h"

#include "notes/NoteCardView.h"
#include "platform/RunLoop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

InkView::InkView(QWidget* parent, Click click) : QWidget(parent), click_(click) {
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    // Holding the keyboard lets Return and Escape reach the composer while drawing.
    setFocusPolicy(Qt::ClickFocus);
}

void InkView::clear() {
    strokes_.clear();
    startTime_.reset();
    drawing_ = false;
    update();
}

// Picks a start time that puts the next stroke after the latest recorded one. At uptime 100,
// strokes ending at 2 s and 5 s give 98 and 95; the smaller is kept, so new times begin at 5 s or
// later. onChange is not called.
void InkView::setStrokes(const QList<Stroke>& strokes) {
    strokes_ = strokes;
    drawing_ = false;
    startTime_.reset();
    for (const Stroke& stroke : strokes_) {
        if (stroke.times.isEmpty()) continue;
        const double since = RunLoop::uptime() - stroke.times.last();
        if (!startTime_ || since < *startTime_) startTime_ = since;
    }
    update();
}

QPointF InkView::local(const QMouseEvent* event) const {
    const QPointF p = event->position();
    return {p.x(), height() - p.y()};
}

double InkView::elapsed() {
    const double now = RunLoop::uptime();
    if (!startTime_) startTime_ = now;
    return now - *startTime_;
}

void InkView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    drawing_ = true;
    const double t = elapsed();
    strokes_.append(Stroke{.points = {local(event)}, .times = {t}});
    update();
}

void InkView::mouseMoveEvent(QMouseEvent* event) {
    // clear() or setStrokes() during a drag resets drawing_, so the rest of that drag is ignored.
    if (!drawing_ || strokes_.isEmpty()) return;
    Stroke& last = strokes_.last();
    last.points.append(local(event));
    last.times.append(elapsed());
    update();
}

void InkView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !drawing_) return;
    drawing_ = false;
    // A single point means that no move followed the press. The stroke is dropped in this mode,
    // yet onChange is still called with the remaining list.
    if (click_ == Click::nothing && strokes_.last().points.size() < 2) {
        strokes_.removeLast();
        update();
    }
    if (onChange) onChange(strokes_);
}

// `height` has to be that of the area the points were recorded in, or the drawing shifts
// vertically.
void InkView::paintStrokes(QPainter& painter, const QList<Stroke>& strokes, double height) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(NoteCardView::ink(), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    auto flip = [height](QPointF p) { return QPointF(p.x(), height - p.y()); };
    for (const Stroke& stroke : strokes) {
        if (stroke.points.isEmpty()) continue;
        QPainterPath path(flip(stroke.points.first()));
        // A path with only a start point draws nothing; half a unit of line lets the round caps
        // form the dot.
        if (stroke.points.size() == 1) path.lineTo(flip(stroke.points.first() + QPointF(0.5, 0)));
        for (qsizetype i = 1; i < stroke.points.size(); ++i) path.lineTo(flip(stroke.points[i]));
        painter.drawPath(path);
    }
}

void InkView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintStrokes(p, strokes_, height());
}
