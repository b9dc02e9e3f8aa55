/*
 * Turns Qt's mouse, wheel and drag events into the view's callbacks, flipping y on the way. The
 * hit area decides which presses and wheel turns are taken, and hitRegion samples the same
 * function into a region for the window's input shape. A press that hits sets pressed_, which lets
 * later moves and the release through wherever the pointer goes.
 */
#include "stage/StageView.h"

#include "platform/Screens.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <vector>

StageView::StageView(QWidget* parent) : LayerView(parent) {
    setAcceptDrops(true);
    setMouseTracking(false);
}

// The signal makes the owning window compute its input region again; without it the old shape
// would stay in force.
void StageView::setHitArea(std::function<bool(QPointF)> hitArea) {
    hitArea_ = std::move(hitArea);
    emit hitAreaChanged();
}

void StageView::refreshHitArea() {
    emit hitAreaChanged();
}

bool StageView::hitTest(QPointF point) const {
    return hitArea_ && hitArea_(point);
}

// Calls the hit area once per pixel, so the function should be cheap. Widget row 0 of a view 300
// high is asked at y = 299.5.
QRegion StageView::hitRegion() const {
    if (!hitArea_) return {};
    const int w = width(), h = height();
    // Rows of runs, asked at pixel centres; equal neighbouring rows merge into
    // one band, which keeps the X input shape small.
    std::vector<QRect> rects;
    // The previous row's runs start empty, so blank rows at the top produce no rectangles.
    std::vector<std::pair<int, int>> previous, runs;
    int bandStart = 0;
    auto flush = [&](int bandEnd) {
        for (auto [x0, x1] : previous)
            rects.emplace_back(x0, bandStart, x1 - x0, bandEnd - bandStart);
    };
    for (int y = 0; y < h; ++y) {
        runs.clear();
        const double yUp = h - y - 0.5;
        int start = -1;
        // Goes one step past the last column, where nothing counts as inside, to close a run that
        // reaches the right edge.
        for (int x = 0; x <= w; ++x) {
            const bool in = x < w && hitArea_(QPointF(x + 0.5, yUp));
            if (in && start < 0) start = x;
            if (!in && start >= 0) {
                runs.emplace_back(start, x);
                start = -1;
            }
        }
        if (runs != previous) {
            flush(y);
            previous = runs;
            bandStart = y;
        }
    }
    // No row follows to differ from the last band, so it is written out here.
    flush(h);
    QRegion region;
    if (!rects.empty()) region.setRects(rects.data(), int(rects.size()));
    return region;
}

void StageView::setHoverCursor(std::optional<QCursor> cursor) {
    hoverCursor_ = std::move(cursor);
    if (hoverCursor_) {
        setCursor(*hoverCursor_);
    } else {
        unsetCursor();
    }
}

QPointF StageView::local(QPointF p) const {
    return QPointF(p.x(), height() - p.y());
}

void StageView::mousePressEvent(QMouseEvent* event) {
    const QPointF point = local(event->position());
    if (!hitTest(point)) {
        event->ignore();
        return;
    }
    pressed_ = true;
    const QPointF global = Screens::fromQt(event->globalPosition());
    // Fires on the press, not the release, and before onMouseDown.
    if (onClick) onClick(point);
    if (onMouseDown) onMouseDown(global);
}

void StageView::wheelEvent(QWheelEvent* event) {
    const QPointF point = local(event->position());
    if (!onScroll || !hitTest(point)) {
        event->ignore();
        return;
    }
    // A touchpad reports pixels; a wheel 120 units a notch, taken as three lines.
    constexpr double kPointsPerNotch = 60;
    // Qt's delta is positive toward the start, hence the minus: an angle delta of -120 gives 60
    // points toward the end.
    const double points = !event->pixelDelta().isNull()
                              ? -double(event->pixelDelta().y())
                              : -event->angleDelta().y() / 120.0 * kPointsPerNotch;
    if (points != 0) onScroll(point, points);
}

void StageView::mouseMoveEvent(QMouseEvent* event) {
    // The hit area is not asked again, so a drag goes on outside it.
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) return;
    if (onMouseDragged) onMouseDragged(Screens::fromQt(event->globalPosition()));
}

void StageView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    if (onMouseUp) onMouseUp(Screens::fromQt(event->globalPosition()));
}

void StageView::enterEvent(QEnterEvent*) {
    if (hoverCursor_ && onHover) onHover(true);
}

void StageView::leaveEvent(QEvent*) {
    if (hoverCursor_ && onHover) onHover(false);
}

void StageView::dragEnterEvent(QDragEnterEvent* event) {
    if (!onDrop) {
        event->ignore();
        return;
    }
    if (onDragEntered) onDragEntered();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void StageView::dragLeaveEvent(QDragLeaveEvent*) {
    if (onDragExited) onDragExited();
}

void StageView::dropEvent(QDropEvent* event) {
    // Qt sends no drag-leave after a drop, so onDragExited does not run here; whatever
    // onDragEntered began must also be ended by onDrop.
    const bool ok = onDrop && onDrop(event->mimeData());
    if (ok) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
