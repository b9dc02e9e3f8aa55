#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

// A row of segments of which one is chosen, in the panel colours; every
// segment takes an equal share of the width and its title on one line.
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
    QStringList titles_;
    int selected_;
};
