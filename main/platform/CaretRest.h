#pragma once

#include "platform/RunLoop.h"

#include <QObject>

// A blinking caret wakes the program twice a second for as long as a text
// field has the keyboard, which is most of what an open window costs at rest.
// As the desktop toolkits do, the caret stops blinking (and stays shown) after
// a while without typing or clicking, and blinks again on the next input.
class CaretRest : public QObject {
  public:
    static constexpr double kRestAfter = 10;  // seconds

    // Watches the whole application's input while it lives.
    CaretRest();
    ~CaretRest() override;

    bool resting() const { return resting_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void scheduleRest(double delay);
    void wake();

    int flashTime_;  // the desktop's own blink period, in ms
    double lastInput_;
    bool resting_ = false;
    Timer rest_;
};
