#pragma once

#include <QWidget>

// A small drawing of a person, showing a good photo or one of the kinds of
// photo that draw poorly; its badge says which.
class PhotoExample : public QWidget {
    Q_OBJECT
  public:
    enum class Kind { front, side, sunglasses, crowd, dark };

    PhotoExample(Kind kind, bool good, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    bool good() const { return good_; }

    // Draws the example into `size` with the accent of the given appearance.
    static void draw(class QPainter& p, const QSizeF& size, Kind kind, bool good, bool dark);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Kind kind_;
    bool good_;
};
