#pragma once

#include "keepsakes/BoxTab.h"

// The keepsake box: list, drawer, letters and stamps.
class BoxPanel {
public:
    static void show(BoxTab tab);
};
