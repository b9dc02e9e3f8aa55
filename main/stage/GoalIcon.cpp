/*
 * Shows a goal's emoji as a drawn icon if the goal table has one, else as text. The widget only
 * works out a centred square and its accent colour; the static paint makes the choice, so other
 * painters can use it without a widget.
 */
#include "stage/GoalIcon.h"

#include "stage/AppIcons.h"
#include "stage/Palette.h"

#include <QPainter>

#include <cmath>

GoalIcon::GoalIcon(QString emoji, double size, QWidget* parent)
    : QWidget(parent), emoji_(std::move(emoji)), size_(size) {
    // Rounded up so a fractional size is not clipped: 24.5 gives a widget of 25, and the painting
    // centres the square with 0.25 to spare on each side.
    const int side = int(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

std::optional<QString> GoalIcon::iconName() const {
    auto it = AppIcons::goals().constFind(emoji_);
    if (it == AppIcons::goals().constEnd()) return std::nullopt;
    return *it;
}

QSize GoalIcon::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void GoalIcon::paint(QPainter& painter, const QRectF& square, const QString& emoji,
                     const QColor& color) {
    if (auto it = AppIcons::goals().constFind(emoji); it != AppIcons::goals().constEnd()) {
        AppIcons::paint(painter, square, *it, color, color);
        return;
    }
    QFont font = painter.font();
    // Points on screen are pixels at scale 1; fonts count in printer's points.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
    // Converts pixels to points: a square of 24 at 96 dpi gives 14.4 points, which is 19.2 pixels
    // or 0.8 of the square.
    font.setPointSizeF(square.width() * 0.8 * 72.0 / dpi);
    painter.save();
    painter.setFont(font);
    painter.drawText(square, Qt::AlignCenter, emoji);
    painter.restore();
}

void GoalIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    paint(painter, square, emoji_, Palette::accent().on(this));
}
