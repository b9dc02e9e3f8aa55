#include "home/ActionCard.h"

#include "home/CardBackground.h"
#include "home/HomeKit.h"
#include "home/IconBubble.h"
#include "stage/PanelKit.h"

#include <QPainter>

ActionCard::ActionCard(QString icon, QString title, QString subtitle, const DynamicColor& fill,
                       const DynamicColor& bubble, QWidget* parent)
    : PressStyle(true, parent),
      icon_(std::move(icon)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      fill_(fill),
      bubble_(bubble) {
    setAccessibleName(title_);
    setFixedHeight(155);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionCard::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const QRectF card = rect.adjusted(2, 1, -2, -4);
    CardBackground::paint(p, card, hovered(), fill_.resolve(d), d);
    const QRectF inner = card.adjusted(10, 16, -10, -16);
    const QRectF bubble(inner.center().x() - 26, inner.top(), 52, 52);
    IconBubble::paint(p, bubble, icon_, bubble_.resolve(d), d);
    double y = bubble.bottom() + 8;
    y += 8 + HomeKit::drawText(p, QRectF(inner.left(), y, inner.width(), 22), title_,
                               PanelKit::font(15, QFont::DemiBold), Palette::ink().resolve(d), 1,
                               Qt::AlignHCenter);
    HomeKit::drawText(p, QRectF(inner.left(), y, inner.width(), 40), subtitle_, PanelKit::font(12),
                      Palette::muted().resolve(d), 2, Qt::AlignHCenter);
}
