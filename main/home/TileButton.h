#pragma once

#include "home/PressStyle.h"

#include <QString>

#include <optional>

// The wide card-like button: an icon bubble, a title, a muted subtitle of at
// most two lines and an optional accent hint (a shortcut). At least 78 pt
// tall; highlighted under the pointer.
class TileButton : public PressStyle {
    Q_OBJECT
  public:
    TileButton(QString icon, QString title, QString subtitle,
               std::optional<QString> trailing = std::nullopt, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QString& subtitle() const { return subtitle_; }
    const std::optional<QString>& trailing() const { return trailing_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    QString icon_;
    QString title_;
    QString subtitle_;
    std::optional<QString> trailing_;
};
