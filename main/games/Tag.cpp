/*
 * Draws a short text in white on a coloured capsule, either as a widget or, through the static
 * functions, inside another view's painting. Both ways share font() and size(), so a tag measures
 * the same in each.
 */
#include "games/Tag.h"

#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

Tag::Tag(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    // This font() is the static one of Tag, which hides QWidget::font().
    setFont(font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

QFont Tag::font() {
    return PanelKit::font(10, QFont::Bold);
}

QSizeF Tag::size(const QString& text) {
    const QFontMetricsF m(font());
    // A text 17.3 wide and 12.1 high gives 18 + 12 = 30 by 13 + 4 = 17.
    return {std::ceil(m.horizontalAdvance(text)) + 12, std::ceil(m.height()) + 4};
}

QSize Tag::sizeHint() const {
    return size(text_).toSize();
}

void Tag::paint(QPainter& p, const QPointF& topLeft, const QString& text, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QRectF r(topLeft, size(text));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(Qt::white);
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

void Tag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QPointF(0, 0), text_, color_);
}
