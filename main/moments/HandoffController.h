#pragma once

#include "platform/RunLoop.h"
#include "stage/HandoffSession.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <memory>
#include <utility>

// Watches the pointer while content is dragged: pushing it against the right
// edge of a screen, or shaking it, calls the character (HandoffSession).
// Nothing starts the watch but `start()`; the launch argument
// "--handoff-test" plays a session through `debugTrigger`.
class HandoffController {
  public:
    static constexpr double kIdleInterval = 0.25;
    static constexpr double kFastInterval = 1.0 / 30;
    static constexpr double kEdgeDistance = 24;
    static constexpr double kShakeWindow = 0.9;
    static constexpr double kShakeStep = 18;

    static HandoffController& shared();

    bool enabled = true;

    // Polls at the idle rate, fast while the left button is held.
    void start();
    // Opens a session on the pointer's screen as if the file at `drop` had
    // been dragged there, and drops it 1.4 s later.
    void debugTrigger(HandoffSession::Origin origin, const QString& drop);

    // Direction changes after moves of 18 points or more.
    static int reversals(const QList<std::pair<double, double>>& samples);

    HandoffSession* session() const { return session_.get(); }
    bool isFast() const { return fast_; }
    // One poll; the timer calls it.
    void tick();

  private:
    void setFast(bool fast);
    void trigger(HandoffSession::Origin origin, QPointF at, const Screen& screen);

    Timer timer_;
    bool timerStarted_ = false;
    bool mouseWasDown_ = false;
    int dragCountAtDown_ = 0;
    bool contentDrag_ = false;
    bool triggered_ = false;
    QList<std::pair<double, double>> samples_;  // (x, uptime)
    std::shared_ptr<HandoffSession> session_;
    bool fast_ = false;
    int idleDragCount_ = 0;
};
