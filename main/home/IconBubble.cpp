/*
 * Draws an icon in the accent colour centred on a filled circle, either as a widget or through the
 * static paint(), which lets other painting code draw the same bubble without a widget.
 */
#include "home/IconBubble.h"

#include "stage/AppIcons.h"
#include "stage/Palette.h"
#include "stage/PanelTheme.h"

#include <QPainter>

#include <cmath>

IconBubble::IconBubble(QString icon, double size, QColor fill, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), size_(size), fill_(std::move(fill)) {
    setFixedSize(sizeHint());
}

QSize IconBubble::sizeHint() const {
    // Rounds up so that a fractional circle is not clipped: 30.5 gives a widget of 31, while the
    // circle stays 30.5.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void IconBubble::paint(QPainter& p, const QRectF& square, const QString& icon, const QColor& fill,
                       bool dark) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(square);
    // For a circle of 50 the icon is 37 wide, with 6.5 around it.
    const double side = 0.74 * square.width();
    const QRectF inner(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
    const QColor accent = Palette::accent().resolve(dark);
    AppIcons::paint(p, inner, icon, accent, accent);
    p.restore();
}

void IconBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(0, 0, size_, size_), icon_, fill_,
          PanelThemes::appearanceOf(this) == PanelAppearance::dark);
}
