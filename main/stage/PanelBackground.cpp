#include "stage/PanelBackground.h"

#include "stage/PanelArt.h"
#include "stage/Palette.h"

#include <QPainter>

PanelBackground::PanelBackground(bool dark, QWidget* parent) : QWidget(parent), dark_(dark) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelBackground::setDark(bool dark) {
    if (dark_ == dark) return;
    dark_ = dark;
    update();
}

void PanelBackground::paint(QPainter& painter, const QRectF& rect, bool dark) {
    painter.fillRect(rect, Palette::background().resolve(dark));
    const auto photo = PanelArt::image(dark);
    if (!photo) return;
    // Scaled to fill: the photograph's centre stays in view, its overflow is cut.
    const QSizeF filled = QSizeF(photo->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center() - QPointF(filled.width() / 2, filled.height() / 2), filled);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *photo);
    painter.restore();
    painter.fillRect(rect, Palette::veil().resolve(dark));
}

void PanelBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), dark_);
}
