/*
 * Looks up a kind's sender, runs it with the details of the press and hands its result back
 * unchanged.
 */
#include "cloud/KindSenders.h"

void KindSenders::add(EventKind kind, Sender sender) {
    senders_[kind] = std::move(sender);
}

KindSenders::Result KindSenders::send(EventKind kind, const Request& request) const {
    const auto found = senders_.find(kind);
    // The default result has sent as false, just like a refusal.
    if (found == senders_.end()) return {};
    return found->second(request);
}

QList<EventKind> KindSenders::kinds() const {
    QList<EventKind> kinds;
    for (const EventKindInfo& r : EventKinds::all()) {
        if (senders_.contains(r.kind)) kinds.append(r.kind);
    }
    return kinds;
}
