/*
 * Draws a navigation row in one pass. The icon is set from the left; the arrow and the optional
 * shortcut are set from the right, and the title and subtitle get whatever width remains between
 * them.
 */
#include "home/ExtraRow.h"

#include "home/HomeKit.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

ExtraRow::ExtraRow(QString icon, QString title, QString subtitle, std::optional<QString> shortcut,
                   QString chevron, QWidget* parent)
    : PressStyle(false, parent),
      icon_(std::move(icon)),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      shortcut_(std::move(shortcut)),
      chevron_(std::move(chevron)) {
    setAccessibleName(title_);
    setFixedHeight(46);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ExtraRow::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    if (hovered()) {
        QColor soft = Palette::accentSoft().resolve(d);
        // Halves the tint's own alpha, so a colour that is already translucent gets fainter still.
        soft.setAlphaF(soft.alphaF() * 0.5f);
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawRoundedRect(rect, 10, 10);
    }
    const QRectF inner = rect.adjusted(12, 0, -12, 0);
    const QColor accent = Palette::accent().resolve(d);
    const QColor muted = Palette::muted().resolve(d);
    AppIcons::paint(p, QRectF(inner.left(), rect.center().y() - 15, 30, 30), icon_, accent, accent);
    // `right` is the edge still free, and it moves left with each part. In a row 400 wide the
    // arrow starts at 378 and the edge goes to 372; a shortcut 40 wide moves it to 326. The text
    // starts at 54 and so gets 272.
    double right = inner.right() - 10;
    AppIcons::paint(p, QRectF(right, rect.center().y() - 5, 10, 10), chevron_, muted, muted);
    right -= 6;
    // Without a shortcut the edge stays put and the title and subtitle take the space.
    if (shortcut_) {
        const QFont f = PanelKit::font(11);
        const double w = HomeKit::textWidth(*shortcut_, f);
        p.setFont(f);
        p.setPen(muted);
        p.drawText(QRectF(right - w - 1, 0, w + 1, rect.height()), Qt::AlignVCenter, *shortcut_);
        right -= w + 6;
    }
    const double left = inner.left() + 30 + 12;
    const double w = right - left;
    double y = rect.center().y() - 16;
    y += 1 + HomeKit::drawText(p, QRectF(left, y, w, 18), title_,
                               PanelKit::font(13, QFont::DemiBold), Palette::ink().resolve(d), 1);
    HomeKit::drawText(p, QRectF(left, y, w, 16), subtitle_, PanelKit::font(11), muted, 1);
}
