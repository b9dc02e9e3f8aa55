#include "platform/LayerView.h"

#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"
#include "platform/X11Presenter.h"

#include <QPaintEvent>
#include <QPainter>

LayerView::LayerView(QWidget* parent) : QWidget(parent), root_(Layer::make()) {
    root_->setAnchorPoint(QPointF(0, 0));
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&LayerClock::shared(), &LayerClock::frame, this, &LayerView::frame);
}

void LayerView::frame() {
    // Only what changed in this view's own tree: a large overlay that stands
    // still is not redrawn because something else animates, and a moving
    // heart repaints its own few rectangles.
    const QRegion damage = LayerRenderer::damage(*root_, height(), LayerClock::shared().time());
    if (!isVisible()) return;
    const QRegion dirty = damage.intersected(rect());
    if (dirty.isEmpty()) return;
    // A region of several rectangles clips every image drawn into it span by
    // span, on Qt's threads; its bounding rectangle lets images be copied
    // whole. Kept apart only when the rectangles lie far from each other.
    const QRect bounds = dirty.boundingRect();
    qint64 area = 0;
    for (const QRect& r : dirty) area += qint64(r.width()) * r.height();
    const QRegion repaint =
        qint64(bounds.width()) * bounds.height() <= 2 * area ? QRegion(bounds) : dirty;
    if (presenter_)
        presenter_->present(repaint.translated(pos()));
    else
        update(repaint);
}

QImage LayerView::snapshot(double scale) const {
    return LayerRenderer::renderImage(*root_, size(), scale);
}

void LayerView::paintContent(QPainter& painter, const QRect& area) const {
    LayerRenderer::render(*root_, painter, height(), LayerClock::shared().time(), area);
}

QPaintEngine* LayerView::paintEngine() const {
    // Painting on screen: the presenter paints, Qt has no engine to ask for.
    return presenter_ ? nullptr : QWidget::paintEngine();
}

void LayerView::paintEvent(QPaintEvent* event) {
    // Rendered into an image (grab()) even while presented: Qt redirects it.
    if (presenter_ && !redirected(nullptr)) {
        presenter_->present(event->region().translated(pos()));
        return;
    }
    QPainter painter(this);
    paintContent(painter);
}

void LayerView::resizeEvent(QResizeEvent*) {
    root_->setFrame(QRectF(0, 0, width(), height()));
}
