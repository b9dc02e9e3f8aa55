/*
 * Draws a title as a button, underlined under the pointer, in a widget sized to fit the text.
 */
#include "home/TextButton.h"

#include "home/HomeKit.h"
#include "stage/PanelKit.h"

#include <QPainter>

#include <cmath>

TextButton::TextButton(QString title, double size, QFont::Weight weight, QColor color,
                       QWidget* parent)
    : PressStyle(false, parent),
      title_(std::move(title)),
      size_(size),
      weight_(weight),
      color_(std::move(color)) {
    setAccessibleName(title_);
    setFixedSize(sizeHint());
}

QSize TextButton::sizeHint() const {
    const QFont f = PanelKit::font(size_, weight_);
    // Rounded up so that no fraction of a glyph is cut, with 2 spare in width; a size of 13 gives
    // a height of 20 (19.5 rounded up).
    return {int(std::ceil(HomeKit::textWidth(title_, f))) + 2, int(std::ceil(size_ * 1.5))};
}

void TextButton::paintContent(QPainter& p, const QRectF& rect) {
    QFont f = PanelKit::font(size_, weight_);
    f.setUnderline(hovered());
    p.setFont(f);
    p.setPen(color_);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, title_);
}
