/*
 * Draws a card by hand from top to bottom: background, icon bubble, title, subtitle. There are no
 * child widgets; a running y carries the space used by one part to the next, and the colours are
 * resolved for light or dark on each paint.
 */
#include "home/ActionCard.h"

#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "home/IconBubble.h"
#include "stage/PanelKit.h"

#include <QPainter>

// The two colours are kept as references, so they must outlive the card.
ActionCard::ActionCard(QString icon, QString title, QString subtitle, const DynamicColor& fill,
                       const DynamicColor& bubble, QWidget* parent)
    : PressStyle(true, parent),
      icon_(std::move(icon)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      fill_(fill),
      bubble_(bubble) {
    // Reads the member, since the parameter `title` has already been moved from.
    setAccessibleName(title_);
    setFixedHeight(172);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionCard::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    // The margin left around the card gives its shadow room inside the widget, most of it below.
    const QRectF card = rect.adjusted(2, 1, -2, -4);
    CardBackground::paint(p, card, hovered(), fill_.resolve(d), d);
    const QRectF inner = card.adjusted(10, 16, -10, -16);
    const QRectF bubble(inner.center().x() - 26, inner.top(), 52, 52);
    IconBubble::paint(p, bubble, icon_, bubble_.resolve(d), d);
    double y = bubble.bottom() + 8;
    // A long title steps down in size, then takes a second line; the line
    // under it takes up to three.
    QFont titleFont = PanelKit::font(15, QFont::DemiBold);
    // Starts at 15 and tries 14, 13 and 12 until the title fits on one line. At 12 the loop ends
    // whether it fits or not, and the two lines allowed below take the rest.
    for (int size = 14; size >= 12 && HomeKit::textWidth(title_, titleFont) > inner.width(); --size)
        titleFont = PanelKit::font(size, QFont::DemiBold);
    y += 6 + HomeKit::drawText(p, QRectF(inner.left(), y, inner.width(), 40), title_, titleFont,
                               Palette::ink().resolve(d), 2, Qt::AlignHCenter);
    HomeKit::drawText(p, QRectF(inner.left(), y, inner.width(), 48), subtitle_, PanelKit::font(12),
                      Palette::muted().resolve(d), 3, Qt::AlignHCenter);
}
