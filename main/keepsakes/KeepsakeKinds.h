#pragma once

#include "cloud/KindReceivers.h"
#include "cloud/SendOutcome.h"

class CoupleCloud;
struct ListItem;

// The keepsakes' received kinds: the partner's list entries, and a "sync"
// naming shared state (games, goals, list, countdown) to fetch again.
void registerKeepsakeKinds(KindReceivers& receivers);

namespace KeepsakeKinds {

// Tells the partner of an entry added here to the shared list, by its text
// and id; what `cloud` made of it.
SendOutcome sendListEntry(CoupleCloud& cloud, const ListItem& item);

}  // namespace KeepsakeKinds
