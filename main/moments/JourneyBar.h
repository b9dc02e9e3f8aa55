#pragma once

#include "stage/Shelf.h"

// The trip progress window of the partner's "on my way" at the shelf's left end.
// Waiting for its own issue: never active yet.
class JourneyBar {
  public:
    static constexpr double width = Shelf::kJourneyWidth;

    static JourneyBar& shared();
    bool isActive() const { return active_; }

  private:
    bool active_ = false;
};
