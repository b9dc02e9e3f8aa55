#pragma once

#include "cloud/GameLine.h"

#include <QColor>
#include <QList>
#include <QWidget>

// A finished drawing, read-only, on paper: scaled to fit the view from its
// top-left corner, any spare room left at the right or the bottom.
class SketchView : public QWidget {
    Q_OBJECT
  public:
    explicit SketchView(QWidget* parent = nullptr);

    const QList<GameLine>& lines() const { return lines_; }
    void setLines(const QList<GameLine>& lines);
    void setInk(const QColor& ink);

    // The drawing's scale in a view of `size` and the stroke width there.
    static double scale(const QSizeF& size);
    static double strokeWidth(const QSizeF& size);
    // The paper (rounded, outlined) and the drawing, into `rect`.
    static void paint(QPainter& painter, const QRectF& rect, const QList<GameLine>& lines,
                      const QColor& ink, const QColor& outline);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<GameLine> lines_;
    QColor ink_;
};
