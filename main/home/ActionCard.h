#pragma once

#include "home/PressStyle.h"
#include "stage/Palette.h"

#include <QString>

// A large card on the home page: a big icon bubble, a title and a short
// muted line, 150 pt tall.
class ActionCard : public PressStyle {
    Q_OBJECT
  public:
    ActionCard(QString icon, QString title, QString subtitle, const DynamicColor& fill,
               const DynamicColor& bubble, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {150, 155}; }
    QSize minimumSizeHint() const override { return {60, 155}; }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    QString icon_;
    QString title_;
    QString subtitle_;
    const DynamicColor& fill_;
    const DynamicColor& bubble_;
};
