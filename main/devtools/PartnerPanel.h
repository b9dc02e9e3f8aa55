#pragma once

#include "home/PartnerActions.h"

// The partner test panel: plays the partner's side on this computer.
// Waiting for its own issue: shows nothing yet.
class PartnerPanel {
  public:
    static void show(const PartnerActions& actions);
    // Opens the panel, or closes the open one.
    static void toggle(const PartnerActions& actions);
};
