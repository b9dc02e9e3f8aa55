/*
 * Paints two lines of text and a chevron in a row of fixed height, without child widgets; clicks
 * come from the button base class.
 */
#include "home/SafetyRow.h"

#include "home/HomeKit.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

SafetyRow::SafetyRow(QString title, QString subtitle, bool danger, QWidget* parent)
    : PressStyle(false, parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      danger_(danger) {
    // Read from the member, since the parameter has been moved from.
    setAccessibleName(title_);
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SafetyRow::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    const QColor muted = Palette::muted().resolve(d);
    QColor red(0xE5, 0x3B, 0x3B);
    red.setAlphaF(0.85f);
    AppIcons::paint(p, QRectF(rect.right() - 10, rect.center().y() - 5, 10, 10), "chevron.right",
                    muted, muted);
    // Leaves 10 for the chevron and 10 for the gap before it.
    const double w = rect.width() - 20;
    // At height 36 the title starts at 1, and a title 16 high puts the subtitle at 18.
    double y = rect.center().y() - 17;
    y += 1 + HomeKit::drawText(p, QRectF(0, y, w, 18), title_, PanelKit::font(13, QFont::DemiBold),
                               danger_ ? red : Palette::ink().resolve(d), 1);
    HomeKit::drawText(p, QRectF(0, y, w, 16), subtitle_, PanelKit::font(11), muted, 1);
}
