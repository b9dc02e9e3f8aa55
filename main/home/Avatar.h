#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

// The round picture of a character: the image filling a tinted disc, moved
// down a little, with a white ring and a soft shadow. Without an image it is
// the empty tinted disc.
class Avatar : public QWidget {
    Q_OBJECT
  public:
    Avatar(QImage image, double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static void paint(QPainter& p, const QRectF& square, const QImage& image, bool dark);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
    double size_;
};
