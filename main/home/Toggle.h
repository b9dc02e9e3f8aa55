#pragma once

#include "home/PressStyle.h"

// A small switch in the accent colour; a click flips it and tells `toggled`.
class Toggle : public PressStyle {
    Q_OBJECT
  public:
    explicit Toggle(bool on, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 20}; }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;
};
