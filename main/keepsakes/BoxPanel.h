#pragma once

#include "keepsakes/BoxTab.h"

// The keepsake box: list, drawer, letters and stamps.
// Waiting for its own issue: shows nothing yet.
class BoxPanel {
  public:
    static void show(BoxTab tab);
};
