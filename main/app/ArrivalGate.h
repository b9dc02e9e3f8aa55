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
// came (the sender's program would have refused the others). List entries
// arriving together are handed over as one batch, once the partner has
// paused or the batch has gathered for long enough. Other kinds pass at once.
class ArrivalGate {
  public:
    // A batch of list entries closes this long after its last entry...
    static constexpr double kListPause = 2;
    // ...or this long after its first, while the entries keep coming.
    static constexpr double kListLongest = 10;

    // Told every event that plays now, in the order they are let through.
    std::function<void(const CloudEvent&)> play;
    // Told every closed batch of list entries, in arrival order.
    std::function<void(const QList<CloudEvent>&)> playList;

    ArrivalGate();
    ArrivalGate(const ArrivalGate&) = delete;
    ArrivalGate& operator=(const ArrivalGate&) = delete;

    void arrive(const CloudEvent& event);

    // Events kept back now: one per closed gate, and the open list batch.
    int waiting() const;

  private:
    struct Gate {
        std::optional<double> last;  // uptime of the last one let through
        std::optional<CloudEvent> waiting;
    };
    void open(const QString& key);
    void closeListBatch();
    double listCloses() const;
    void scheduleListCheck();

    QHash<QString, Gate> gates_;  // by send gate key
    QList<CloudEvent> list_;
    double listFirst_ = 0, listLast_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
