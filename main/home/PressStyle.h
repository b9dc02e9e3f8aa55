#pragma once

#include "platform/RunLoop.h"

#include <QAbstractButton>

class QPainter;

// A button drawn by hand whose whole rectangle takes clicks and which knows
// whether the pointer is over it. With `shrinks`, the drawing eases to 97 %
// about its centre while pressed and back when released (0.12 s).
class PressStyle : public QAbstractButton {
    Q_OBJECT
  public:
    explicit PressStyle(bool shrinks, QWidget* parent = nullptr);

    bool hovered() const { return hover_; }
    bool dark() const;
    double pressScale() const { return scale_; }

  protected:
    // Draws the button in `rect` (its own coordinates, before the press scale).
    virtual void paintContent(QPainter& p, const QRectF& rect) = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void animateTo(double target);

    bool shrinks_;
    bool hover_ = false;
    double scale_ = 1;
    Timer timer_;
};
