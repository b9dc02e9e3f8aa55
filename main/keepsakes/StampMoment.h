#pragma once

#include "cloud/Stamp.h"

#include <QPointF>

#include <optional>

// The new-stamp moment: the stamp falls onto the screen, lands with a pop and
// a caption, and flies into the menu bar.
class StampMoment {
  public:
    // Seconds from the call: landing, flying off, gone.
    static constexpr double kLands = 0.28;
    static constexpr double kFlies = 1.8;
    static constexpr double kGone = 2.4;

    // Where a new stamp flies to: the stage's status-item anchor.
    static std::optional<QPointF>& menuBarAnchor();

    static void show(const Stamp& stamp);
};
