#pragma once

#include "cloud/Stroke.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

// A drawing area that records pen strokes with their timing. Points are kept
// as the note card reads them: origin at the bottom left, y up, not clipped
// to the area. Times count from the first point until clear(). Draws no
// background.
class InkView : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kLineWidth = 3.6;

    // What a bare click (a press and release without moving) leaves.
    enum class Click { dot, nothing };

    explicit InkView(QWidget* parent = nullptr, Click click = Click::dot);

    // Told the whole list of strokes as each stroke ends.
    std::function<void(const QList<Stroke>&)> onChange;

    const QList<Stroke>& strokes() const { return strokes_; }
    // Shows `strokes` as drawn here; the next stroke's times follow their last.
    void setStrokes(const QList<Stroke>& strokes);
    // Forgets the strokes and the start time, so the next drawing starts at 0 s.
    void clear();

    // The strokes as paths in widget coordinates (y down); a lone point is a dot.
    static void paintStrokes(QPainter& painter, const QList<Stroke>& strokes, double height);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QPointF local(const QMouseEvent* event) const;
    double elapsed();

    Click click_;
    QList<Stroke> strokes_;
    std::optional<double> startTime_;
    bool drawing_ = false;
};
