#pragma once

#include "home/PressStyle.h"

#include <QString>

#include <optional>

// A 46-point navigation row: an icon, a title over a one-line subtitle, an
// optional shortcut hint and a trailing arrow; tinted under the pointer.
class ExtraRow : public PressStyle {
    Q_OBJECT
  public:
    ExtraRow(QString icon, QString title, QString subtitle, std::optional<QString> shortcut,
             QString chevron, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {400, 46}; }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    QString icon_;
    QString title_;
    QString subtitle_;
    std::optional<QString> shortcut_;
    QString chevron_;
};
