#pragma once

#include <QWidget>

class BoxModel;
class QVBoxLayout;

// The stamp book: how many of the ten stamps are earned, and each stamp
// with its day or the hint how to earn it.
class StampsTab : public QWidget {
    Q_OBJECT
  public:
    explicit StampsTab(BoxModel& model, QWidget* parent = nullptr);

  private:
    void rebuild();

    BoxModel& model_;
    QVBoxLayout* area_;
};
