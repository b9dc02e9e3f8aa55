/*
 * Draws a pill-shaped button whose fill and text colours depend on filled_, darkened while it is
 * pressed.
 */
#include "games/GamePill.h"

#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

GamePill::GamePill(const QString& title, bool filled, QWidget* parent)
    : QAbstractButton(parent), filled_(filled) {
    setText(title);
    setFont(PanelKit::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GamePill::sizeHint() const {
    // 16 points of room on each side of the title, at a fixed height of 32.
    return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 32, 32};
}

void GamePill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = filled_ ? Palette::accent().on(this) : Palette::accentSoft().on(this);
    if (isDown()) fill = fill.darker(110);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF r(rect());
    // Half the height as radius makes the ends half circles, 16 points at the preferred height.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(filled_ ? QColor(Qt::white) : Palette::accent().on(this));
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text());
}
