/*
 * Paints a rounded track over the whole widget and, on top of it from the left, a rounded fill in
 * proportion to the value.
 */
#include "keepsakes/ProgressBar.h"

#include "stage/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ProgressBar::ProgressBar(double value, int height, QWidget* parent)
    : QWidget(parent), value_(value) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QPainterPath back;
    back.addRoundedRect(track, radius, radius);
    p.fillPath(back, Palette::accentSoft().on(this));
    // A track 200 wide at 0.25 gets a fill of 50; at 1.5 the fill is 300 wide and the widget's
    // edge cuts it off.
    const double width = track.width() * std::max(value_, 0.0);
    if (width <= 0) return;
    QPainterPath fill;
    fill.addRoundedRect(QRectF(track.x(), track.y(), width, track.height()), radius, radius);
    p.fillPath(fill, Palette::accent().on(this));
}
