#include "cloud/KindReceivers.h"

void KindReceivers::add(EventKind kind, Receiver receiver) {
    receivers_[kind] = std::move(receiver);
}

void KindReceivers::add(EventKind kind, std::function<void(const CloudEvent&)> play) {
    add(kind, Receiver{.play = std::move(play)});
}

const KindReceivers::Receiver* KindReceivers::find(const QString& wire) const {
    const EventKindInfo* info = EventKinds::find(wire);
    if (!info) return nullptr;
    const auto found = receivers_.find(info->kind);
    return found == receivers_.end() ? nullptr : &found->second;
}

bool KindReceivers::comesInRuns(const QString& wire) const {
    const Receiver* receiver = find(wire);
    return receiver && receiver->playRun;
}

QList<EventKind> KindReceivers::kinds() const {
    QList<EventKind> kinds;
    for (const EventKindInfo& r : EventKinds::all()) {
        if (receivers_.contains(r.kind)) kinds.append(r.kind);
    }
    return kinds;
}
