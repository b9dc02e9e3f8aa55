#pragma once

#include <QColor>
#include <QIcon>
#include <QIconEngine>

// The tray heart: the symbol "heart.fill" on a white rim, so it reads on dark
// and light panels alike. Drawn afresh at whatever size the tray asks for, so
// it is sharp at the tray's real pixel size rather than scaled from the
// nearest prepared one.
class TrayHeart : public QIconEngine {
  public:
    // `fill` is the share of the icon the heart covers.
    static QIcon icon(const QColor& color, double fill);

    TrayHeart(const QColor& color, double fill) : color_(color), fill_(fill) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override;
    QIconEngine* clone() const override { return new TrayHeart(color_, fill_); }
    QString key() const override { return "TrayHeart"; }

  private:
    QColor color_;
    double fill_;
};
