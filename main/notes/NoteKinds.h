#pragma once

#include "cloud/KindReceivers.h"

// The notes' received kinds: a note and a reply are stored and delivered
// under the delivery rules; a liked note is announced.
void registerNoteKinds(KindReceivers& receivers);
