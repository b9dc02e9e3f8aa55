#pragma once

#include "cloud/CloudCore.h"
#include "platform/EventKind.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// What each received kind does on this computer. The feature that plays a
// kind registers its receiver once at launch, beside the code that plays it;
// the dispatcher looks the arriving kind up here and keeps no table of its own.
class KindReceivers {
  public:
    struct Receiver {
        // Plays or stores one event as the arrival gate lets it through.
        std::function<void(const CloudEvent&)> play{};
        // For a kind whose events come in runs: takes one in on arrival,
        // before the gate, and answers it as it was kept (what the run's
        // player finds it by); none drops it.
        std::function<std::optional<CloudEvent>(const CloudEvent&)> arrive{};
        // Plays a run of them once the gate has closed it, in arrival order.
        std::function<void(const QList<CloudEvent>&)> playRun{};
        // Keeps what an event of a flood carries, without its scene; none
        // for a kind that carries nothing (its flood is dropped).
        std::function<void(const CloudEvent&)> keep{};
    };

    // A kind has one receiver: a later registration replaces the earlier.
    void add(EventKind kind, Receiver receiver);
    void add(EventKind kind, std::function<void(const CloudEvent&)> play);

    // The receiver of a kind; none for one nobody registered.
    const Receiver* find(EventKind kind) const;
    // Whether a kind's events come in runs: its receiver plays them as runs.
    bool comesInRuns(EventKind kind) const;
    // The kinds with a receiver, in the table's order.
    QList<EventKind> kinds() const;

  private:
    std::map<EventKind, Receiver> receivers_;
};
