#pragma once

#include <QPointF>

#include <optional>

// Where a new stamp flies to: the centre of the status item in global
// coordinates, recorded by the shell shortly after launch.
class StampMoment {
public:
    static std::optional<QPointF>& menuBarAnchor();
};
