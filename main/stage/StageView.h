#pragma once

#include "platform/LayerView.h"

#include <QCursor>
#include <QPointF>
#include <QRegion>

#include <functional>
#include <optional>

class QMimeData;

// The content of a stage window: hosts the window's root layer and takes a
// mouse event only where `hitArea` answers true, none at all without one.
// Points are view-local with y up, except the mouse-down, drag and mouse-up
// callbacks, which get the pointer's global location.
class StageView : public LayerView {
    Q_OBJECT
  public:
    explicit StageView(QWidget* parent = nullptr);

    std::function<void(QPointF)> onClick;
    std::function<void(QPointF)> onMouseDown;
    std::function<void(QPointF)> onMouseDragged;
    std::function<void(QPointF)> onMouseUp;
    // The wheel over the hit area: the view-local point and how many points
    // to scroll toward the end (negative: back toward the start).
    std::function<void(QPointF, double)> onScroll;
    std::function<void(bool)> onHover;
    std::function<void()> onDragEntered;
    std::function<void()> onDragExited;
    // The drop itself; its answer is the drop's success.
    std::function<bool(const QMimeData*)> onDrop;

    const std::function<bool(QPointF)>& hitArea() const { return hitArea_; }
    void setHitArea(std::function<bool(QPointF)> hitArea);
    // For a hit area that depends on state the view cannot see: asks it again.
    void refreshHitArea();
    // True when the view takes an event at this view-local point.
    bool hitTest(QPointF point) const;
    // The points the view takes, as a region of Qt widget coordinates.
    QRegion hitRegion() const;

    const std::optional<QCursor>& hoverCursor() const { return hoverCursor_; }
    // Hover callbacks and the cursor apply only while a hover cursor is set.
    void setHoverCursor(std::optional<QCursor> cursor);

  signals:
    void hitAreaChanged();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QPointF local(QPointF qtPoint) const;

    std::function<bool(QPointF)> hitArea_;
    std::optional<QCursor> hoverCursor_;
    bool pressed_ = false;
};
