#pragma once

#include "cloud/CoupleCloud.h"
#include "notes/OutItem.h"

// How the history of sent items reaches the partner: each recorded item
// becomes one outgoing event of the cloud client.
namespace CloudForward {

// The event's kind and payload for `item`; none for a surprise, whose panel
// sends it itself together with the photo. No photo or audio is attached.
std::optional<std::pair<QString, CloudPayload>> event(const OutItem& item);
// Queues that event on `cloud`.
void forward(CoupleCloud& cloud, const OutItem& item);
// Whether a sent item can reach the partner at all: there is a pair, or one
// was known before (its events wait in the send queue while offline).
bool reachesPartner(const CoupleCloud& cloud);

}  // namespace CloudForward
