#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// An icon on a filled circle; the icon takes 74 % of the circle.
class IconBubble : public QWidget {
    Q_OBJECT
  public:
    IconBubble(QString icon, double size, QColor fill, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static void paint(QPainter& p, const QRectF& square, const QString& icon, const QColor& fill,
                      bool dark);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString icon_;
    double size_;
    QColor fill_;
};
