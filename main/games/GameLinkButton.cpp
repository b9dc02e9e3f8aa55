/*
 * Draws a text button without any frame, with an optional symbol at its left. sizeHint() and
 * paintEvent() compute the same lead from the symbol size and the gap, so the two have to change
 * together.
 */
#include "games/GameLinkButton.h"

#include "stage/AppIcons.h"
#include "stage/PanelKit.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kSymbolGap = 4;

}  // namespace

GameLinkButton::GameLinkButton(const QString& title, double size, const DynamicColor& color,
                               QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setText(title);
    setFont(PanelKit::font(size));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GameLinkButton::setSymbol(const QString& systemName, double size) {
    symbol_ = systemName;
    symbolSize_ = size;
    updateGeometry();
}

QSize GameLinkButton::sizeHint() const {
    const QFontMetricsF m(font());
    const double lead = symbol_.isEmpty() ? 0 : symbolSize_ + kSymbolGap;
    // The 4 extra points across are 2 on each side, which is why painting starts at x = 2.
    return {int(std::ceil(lead + m.horizontalAdvance(text()))) + 4,
            int(std::ceil(std::max(m.height(), symbolSize_))) + 6};
}

void GameLinkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = color_.on(this);
    if (isDown()) c.setAlphaF(c.alphaF() * 0.6f);
    const double lead = symbol_.isEmpty() ? 0 : symbolSize_ + kSymbolGap;
    if (!symbol_.isEmpty()) {
        const double side = symbolSize_ / 0.8;
        // The square is larger than the symbol but centred on its place. For size 12 the side is
        // 15 and the square runs from 0.5 to 15.5, so 0.8 of it covers 2 to 14; the text follows
        // at 18.
        const QRectF square(2 + symbolSize_ / 2 - side / 2, (height() - side) / 2, side, side);
        AppIcons::paint(p, square, symbol_, c, c);
    }
    p.setPen(c);
    p.setFont(font());
    p.drawText(QRectF(2 + lead, 0, width() - 2 - lead, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
