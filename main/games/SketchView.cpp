/*
 * Paints a drawing, stored in the space of SketchSize, onto a sheet of paper of whatever size is
 * given. The work is in the static paint(), so that other widgets can draw the same picture with
 * their own painter; the widget itself only holds the lines and the ink.
 */
#include "games/SketchView.h"

#include "games/NoteInk.h"
#include "games/SketchSize.h"
#include "stage/Palette.h"

#include <QPainter>
#include <QPainterPath>

SketchView::SketchView(QWidget* parent) : QWidget(parent), ink_(NoteInk::color()) {}

void SketchView::setLines(const QList<GameLine>& lines) {
    if (lines == lines_) return;
    lines_ = lines;
    update();
}

void SketchView::setInk(const QColor& ink) {
    ink_ = ink;
    update();
}

double SketchView::scale(const QSizeF& size) {
    const QSizeF base = SketchSize::base();
    // The smaller ratio keeps the proportions and fits both ways: 120 × 170 gives min(0.5, 1) =
    // 0.5.
    return std::min(size.width() / base.width(), size.height() / base.height());
}

double SketchView::strokeWidth(const QSizeF& size) {
    // The floor keeps lines readable in small views: at scale 0.5 the stroke is 0.6 * 3 = 1.8, not
    // 1.5.
    return std::max(0.6, scale(size)) * 3;
}

void SketchView::paint(QPainter& p, const QRectF& rect, const QList<GameLine>& lines,
                       const QColor& ink, const QColor& outline) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath paper;
    paper.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(paper, QColor::fromRgbF(1, 0.985f, 0.95f));
    p.setPen(QPen(outline, 1));
    p.drawPath(paper);

    const double s = scale(rect.size());
    QPen pen(ink, strokeWidth(rect.size()), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    p.setPen(pen);
    // drawPath() would otherwise fill the strokes with a brush left on the caller's painter.
    p.setBrush(Qt::NoBrush);
    // Points are multiplied by s instead of scaling the painter, which would also scale the pen
    // width worked out above.
    p.translate(rect.topLeft());
    for (const GameLine& line : lines) {
        if (line.points.isEmpty()) continue;
        QPainterPath path(line.points.first() * s);
        // A single point gets a half-point tail so that its round caps show a dot.
        if (line.points.size() == 1) path.lineTo(line.points.first() * s + QPointF(0.5, 0));
        for (qsizetype i = 1; i < line.points.size(); ++i) path.lineTo(line.points[i] * s);
        p.drawPath(path);
    }
    p.restore();
}

void SketchView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()), lines_, ink_, Palette::line().on(this));
}
