/*
 * Shows one named icon in a fixed square, leaving the choice of picture to AppIcons::paint. The
 * accent is looked up at each paint, and a colour that was never set falls back to it.
 */
#include "stage/AppIcon.h"

#include "stage/AppIcons.h"
#include "stage/Palette.h"

#include <QPainter>

#include <cmath>

AppIcon::AppIcon(QString name, double size, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(size) {
    const int side = int(std::ceil(size_));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void AppIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize AppIcon::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void AppIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent().on(this);
    // The widget's side is rounded up: a size of 22.5 gives a side of 23, and the square sits 0.25
    // in from each edge.
    const QRectF square((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    AppIcons::paint(painter, square, name_, color_.isValid() ? color_ : accent, accent);
}
