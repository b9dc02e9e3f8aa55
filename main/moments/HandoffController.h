#pragma once

#include "moments/HandoffSession.h"

#include <QString>

// The drag-to-the-screen-edge handoff; only a developer switch starts it.
// Waiting for its own issue: does nothing yet.
class HandoffController {
  public:
    static HandoffController& shared();
    // Starts a handoff from an origin as if the file at `drop` had been dragged.
    void debugTrigger(HandoffSession::Origin origin, const QString& drop);
};
