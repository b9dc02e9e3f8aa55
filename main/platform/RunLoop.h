#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

// The main thread's run loop: one-off delays, repeating timers and the clock.
// Everything that waits goes through here, so tests can switch to virtual time
// and advance it by hand instead of sleeping.
namespace RunLoop {

using Block = std::function<void()>;

// Wall-clock time.
QDateTime now();
// Monotonic seconds, the clock that animations run on.
double uptime();

// Runs `block` on the main thread `seconds` from now; never synchronously,
// also for 0 or less.
void wait(double seconds, Block block);

// Virtual time: from here on, wait() and Timer only fire when advance() moves
// the clock past their due time, in due order (ties in scheduling order).
void useVirtualTime(const QDateTime& start = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
void useRealTime();
bool isVirtual();
// Moves virtual time forward, running every block and timer that falls due.
void advance(double seconds);
// Runs what is due now (wait(0) blocks included) without moving the clock.
void runPending();
// Destroys every pending wait's block unrun (a coroutine waiting on one is
// freed with it). Quitting does this, while the windows and services the
// blocks hold can still go; a program that ends without exec() calls it
// before its QApplication goes.
void dropPending();
// Number of scheduled blocks and active timers (virtual time only).
int pendingCount();

}  // namespace RunLoop

// Global shorthand used throughout the interface code.
inline void wait(double seconds, RunLoop::Block block) {
    RunLoop::wait(seconds, std::move(block));
}

// A repeating timer on the main run loop. Stops when destroyed.
class Timer {
  public:
    Timer() = default;
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Fires `tick` every `interval` seconds until stopped; restarting replaces
    // the previous schedule.
    void start(double interval, RunLoop::Block tick);
    // One-shot: fires once after `delay` seconds unless stopped or restarted.
    void startOnce(double delay, RunLoop::Block fire);
    void stop();
    bool isActive() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};
