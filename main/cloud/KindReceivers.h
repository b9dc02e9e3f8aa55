#pragma once

#include "cloud/CloudCore.h"
#include "platform/EventKind.h"

#include <QList>

#include <functional>
#include <map>
#include <optional>

// What a received kind does on this computer. The feature that plays a kind
// registers its receiver once at launch, beside the code that plays it; the
// arrival gate looks the arriving kind up and keeps no table of its own.
struct KindReceiver {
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

// One receiver per kind: a later registration replaces the earlier.
using KindReceivers = std::map<EventKind, KindReceiver>;
