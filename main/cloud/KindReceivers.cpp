/*
 * Stores one receiver per event kind and answers lookups by kind; the list of kinds follows the
 * order of EventKinds::all, not that of registration.
 */
#include "cloud/KindReceivers.h"

void KindReceivers::add(EventKind kind, Receiver receiver) {
    receivers_[kind] = std::move(receiver);
}

void KindReceivers::add(EventKind kind, std::function<void(const CloudEvent&)> play) {
    add(kind, Receiver{.play = std::move(play)});
}

// Null for a kind without a receiver, so the result must be tested first, as comesInRuns does.
const KindReceivers::Receiver* KindReceivers::find(EventKind kind) const {
    const auto found = receivers_.find(kind);
    return found == receivers_.end() ? nullptr : &found->second;
}

bool KindReceivers::comesInRuns(EventKind kind) const {
    const Receiver* receiver = find(kind);
    return receiver && receiver->playRun;
}

QList<EventKind> KindReceivers::kinds() const {
    QList<EventKind> kinds;
    for (const EventKindInfo& r : EventKinds::all()) {
        if (receivers_.contains(r.kind)) kinds.append(r.kind);
    }
    return kinds;
}
