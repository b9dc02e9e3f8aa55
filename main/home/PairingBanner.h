#pragma once

#include "home/PressStyle.h"

// The home page's request to pair, or to look at the invitation again while
// the partner has not joined yet.
class PairingBanner : public PressStyle {
    Q_OBJECT
  public:
    // `partnerLeft` picks the title of an unpaired installation.
    PairingBanner(bool waiting, bool partnerLeft, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QString capsule() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {460, heightForWidth(460)}; }

  protected:
    void paintContent(QPainter& p, const QRectF& rect) override;

  private:
    double textWidth(double width) const;
    bool waiting_;
    bool partnerLeft_;
};
