#pragma once

#include "cloud/GameLine.h"

#include <QColor>
#include <QList>
#include <QWidget>

// The small paper drawn on with the mouse or trackpad, always 240 × 170
// points, in its own space (origin top left, y down). Each drag becomes one
// line of every point it reported, clamped to the pad; a click without
// movement is a one-point line. The drawing is the caller's: the pad reports
// every change at once and takes a new drawing through setLines().
class SketchPad : public QWidget {
    Q_OBJECT
  public:
    explicit SketchPad(QWidget* parent = nullptr);

    const QList<GameLine>& lines() const { return lines_; }
    void setLines(const QList<GameLine>& lines);
    bool enabledForDrawing() const { return enabled_; }
    void setEnabledForDrawing(bool enabled);
    void setInk(const QColor& ink);

    // A drag reported a location in the pad's space; the drag ended.
    void dragChanged(const QPointF& location);
    void dragEnded();

  signals:
    void linesChanged(const QList<GameLine>& lines);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QList<GameLine> lines_;
    QColor ink_;
    bool enabled_ = true;
    bool drawing_ = false;
};
