#pragma once

#include "home/PressStyle.h"

// A two-line row that opens a privacy or safety window; a dangerous one has
// its title in red.
class SafetyRow : public PressStyle {
    Q_OBJECT
  public:
    SafetyRow(QString title, QString subtitle, bool danger, QWidget* parent = nullptr);
    const QString& title() const { return title_; }
    QSize sizeHint() const override { return {400, 36}; }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    QString title_;
    QString subtitle_;
    bool danger_;
};
