#pragma once

#include "cloud/KindReceivers.h"

// The keepsakes' received kinds: the partner's list entries, and a "sync"
// naming shared state (games, goals, list, countdown) to fetch again.
void registerKeepsakeKinds(KindReceivers& receivers);
