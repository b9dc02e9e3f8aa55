/*
 * Paints one navigation row by hand: a rounded fill, the page's icon, an optional badge and the
 * title. The page is fixed at construction, while selection and count arrive through setState,
 * which schedules the repaint. Painting works from both ends inwards, so the title gets the width
 * that icon and badge leave.
 */
#include "home/SidebarItem.h"

#include "home/HomeKit.h"
#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelKit.h"

#include <QPainter>

SidebarItem::SidebarItem(HomePage page, QWidget* parent) : PressStyle(false, parent), page_(page) {
    setFixedHeight(38);
    setAccessibleName(HomePages::title(page));
}

void SidebarItem::setState(bool selected, int badge) {
    // An unchanged pair returns early, so repeated calls cost no repaint.
    if (selected == selected_ && badge == badge_) return;
    selected_ = selected;
    badge_ = badge;
    update();
}

QSize SidebarItem::sizeHint() const {
    return {152, 38};
}

void SidebarItem::paintContent(QPainter& p, const QRectF& rect) {
    const bool d = dark();
    if (selected_ || hovered()) {
        p.setPen(Qt::NoPen);
        p.setBrush(selected_ ? Palette::accent().resolve(d) : Palette::card().resolve(d));
        p.drawRoundedRect(rect, 10, 10);
    }
    const QColor text = selected_ ? QColor(Qt::white) : Palette::ink().resolve(d);
    const QRectF icon(12, (rect.height() - 26) / 2, 26, 26);
    const QColor iconColor = selected_ ? QColor(Qt::white) : Palette::accent().resolve(d);
    AppIcons::paint(p, icon, HomePages::icon(page_), iconColor, iconColor);

    // Right limit of the title, moved to 6 before the badge when there is one. With no badge, a
    // rect from 0 to 152 leaves the title 48 to 140.
    double right = rect.right() - 12;
    if (badge_ >= 1) {
        const QRectF b = HomeKit::badgeRect(rect, badge_, 12);
        HomeKit::drawBadge(p, b, badge_,
                           selected_ ? Palette::accent().resolve(d) : QColor(Qt::white),
                           selected_ ? QColor(Qt::white) : Palette::accent().resolve(d));
        right = b.left() - 6;
    }
    const double left = icon.right() + 10;
    // A long title (German's settings) steps down a little, then takes two lines,
    // rather than lose letters.
    HomeKit::drawFitting(p, QRectF(left, 0, right - left, rect.height()), HomePages::title(page_),
                         14, selected_ ? QFont::DemiBold : QFont::Normal, 11, text);
}
