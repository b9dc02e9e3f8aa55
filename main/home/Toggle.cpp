/*
 * Paints a checkable button as a pill-shaped track with a round knob, reading the state from
 * isChecked on each paint.
 */
#include "home/Toggle.h"

#include "stage/Palette.h"

#include <QPainter>

Toggle::Toggle(bool on, QWidget* parent) : PressStyle(false, parent) {
    setCheckable(true);
    setChecked(on);
    setFixedSize(sizeHint());
}

void Toggle::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const QRectF track = rect.adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    QColor off = Palette::muted().resolve(d);
    off.setAlphaF(0.35f);
    p.setBrush(isChecked() ? Palette::accent().resolve(d) : off);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 32 by 20 the track is 30 by 18 and the knob 14 wide, its left edge at 3 when off and 15
    // when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
