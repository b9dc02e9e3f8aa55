#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

// A row of segments of which one is chosen, in the panel colours: equal
// segments where the titles allow, else each as wide as its title needs
// with the room left shared out; every title on one line.
class Segmented : public QWidget {
    Q_OBJECT
  public:
    Segmented(QStringList titles, int selected, QWidget* parent = nullptr);
    int selected() const { return selected_; }
    // Selects a segment as a click does.
    void choose(int index);
    std::function<void(int)> onChoose;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    // The segments' boxes in a row `width` wide.
    QList<QRectF> segments(double width) const;

    QStringList titles_;
    int selected_;
};
