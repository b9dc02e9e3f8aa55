#pragma once

#include "cloud/CloudCore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Paces the partner's events as they arrive, so that a partner sending
// faster than its own program allows cannot bury this screen. A kind with a
// send gate plays at most once per the gate's length: what comes meanwhile
// waits for the gate to open, the newest of a kind standing for all that
// came (the sender's program would have refused the others). Events of a
// kind that comes in runs (the shared list's entries) arriving together are
// handed over as one run, once the partner has paused or the run has
// gathered for long enough. Other kinds pass at once.
class ArrivalGate {
  public:
    // A run closes this long after its last event...
    static constexpr double kRunPause = 2;
    // ...or this long after its first, while they keep coming.
    static constexpr double kRunLongest = 10;

    // Whether events of a kind (its wire name) come in runs; none, no kind does.
    std::function<bool(const QString& kind)> comesInRuns;
    // Told every event that plays now, in the order they are let through.
    std::function<void(const CloudEvent&)> play;
    // Told every closed run, of one kind, in arrival order.
    std::function<void(const QList<CloudEvent>&)> playRun;

    ArrivalGate();
    ArrivalGate(const ArrivalGate&) = delete;
    ArrivalGate& operator=(const ArrivalGate&) = delete;

    void arrive(const CloudEvent& event);

    // Events kept back now: one per closed gate, and those of the open runs.
    int waiting() const;

  private:
    struct Gate {
        std::optional<double> last;  // uptime of the last one let through
        std::optional<CloudEvent> waiting;
    };
    struct Run {
        QList<CloudEvent> events;
        double first = 0, last = 0;  // uptimes
        double closes() const;
    };
    void open(const QString& key);
    void scheduleRunCheck(const QString& kind);

    QHash<QString, Gate> gates_;  // by send gate key
    QHash<QString, Run> runs_;    // by kind, while open
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
