#include "platform/LayerView.h"

#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"

#include <QPainter>

LayerView::LayerView(QWidget* parent) : QWidget(parent), root_(Layer::make()) {
    root_->setAnchorPoint(QPointF(0, 0));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&LayerClock::shared(), &LayerClock::frame, this, [this] {
        if (isVisible()) update();
    });
}

QImage LayerView::snapshot(double scale) const {
    return LayerRenderer::renderImage(*root_, size(), scale);
}

void LayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    LayerRenderer::render(*root_, painter, height(), LayerClock::shared().time());
}

void LayerView::resizeEvent(QResizeEvent*) { root_->setFrame(QRectF(0, 0, width(), height())); }
