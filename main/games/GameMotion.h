#pragma once

#include "platform/RunLoop.h"

#include <QPointer>
#include <QWidget>

// One number of a view moving on the run loop's clock: eased, sprung or
// bobbing for ever, repainting its widget at 60 Hz only while it moves.
class GameMotion {
  public:
    explicit GameMotion(QWidget* target, double value = 0);

    // Jumps to `value` and stops.
    void set(double value);
    // Eases in and out to `to` over `seconds`.
    void ease(double to, double seconds);
    // A spring to `to` with a response in seconds and a damping fraction.
    void spring(double to, double response, double damping);
    // Between `from` and `to` and back, `seconds` each way, eased, until set().
    void bob(double from, double to, double seconds);

    double value() const;
    double target() const { return to_; }
    bool moving() const { return timer_.isActive(); }

  private:
    enum class Kind { ease, spring, bob };
    // From from_, which the caller has set.
    void start(Kind kind, double to);

    QPointer<QWidget> widget_;
    Kind kind_ = Kind::ease;
    double from_ = 0, to_ = 0;
    double begin_ = 0, seconds_ = 0;
    double response_ = 0, damping_ = 1;
    Timer timer_;
};
