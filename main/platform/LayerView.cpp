#include "platform/LayerView.h"

#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"

#include <QPainter>

#include <algorithm>

LayerView::LayerView(QWidget* parent) : QWidget(parent), root_(Layer::make()) {
    root_->setAnchorPoint(QPointF(0, 0));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&LayerClock::shared(), &LayerClock::frame, this, &LayerView::frame);
}

namespace {

bool animates(const Layer& layer) {
    if (layer.hasAnimations()) return true;
    if (layer.mask() && animates(*layer.mask())) return true;
    return std::any_of(layer.sublayers().begin(), layer.sublayers().end(),
                       [](const LayerPtr& l) { return animates(*l); });
}

}  // namespace

void LayerView::frame() {
    if (!isVisible()) return;
    if (!LayerClock::shared().inTick()) {
        update();
        return;
    }
    // A large overlay that stands still must not be redrawn 60 times a second
    // because something else animates; the tick after its last animation
    // ended still draws the final state.
    const bool now = animates(*root_);
    if (now || animated_) update();
    animated_ = now;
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
