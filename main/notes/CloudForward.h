#pragma once

#include "cloud/CoupleCloud.h"
#include "notes/OutItem.h"

// How the history of sent items reaches the partner: each recorded item
// becomes one outgoing event of the cloud client.
namespace CloudForward {

// The event's kind and payload for `item`; none for a surprise, whose panel
// sends it itself together with the photo. No photo or audio is attached.
std::optional<std::pair<QString, CloudPayload>> event(const OutItem& item);
// Queues that event on `cloud`; what became of it.
SendOutcome forward(CoupleCloud& cloud, const OutItem& item);
// Whether a sent item can reach the partner at all: there is a pair, or one
// was known before (its events wait in the send queue while offline).
bool reachesPartner(const CoupleCloud& cloud);
// The toast for an item recorded in the history and sent now: `delivered`
// when it is on its way, the waiting text while the backend is out of reach,
// `kept` (by default the general one) when it stays here for want of a pair.
QString toast(const CoupleCloud& cloud, const QString& delivered,
              const QString& kept = SendOutcome::keptText());

}  // namespace CloudForward
