#pragma once

#include "notes/Stamp.h"
#include "platform/Screens.h"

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

    // Where the stamp lands: its centre in the screen's frame.
    static QPointF landing(const Screen& screen);

    static void show(const Stamp& stamp);
};
