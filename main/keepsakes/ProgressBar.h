#pragma once

#include <QWidget>

// A goal's progress: an accent capsule over a pale track, as wide as the
// track times the value (never below 0, not capped at 1).
class ProgressBar : public QWidget {
    Q_OBJECT
  public:
    ProgressBar(double value, int height, QWidget* parent = nullptr);
    double value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double value_;
};
