/*
 * Holds one optional point, empty until a caller assigns it through the reference.
 */
#include "stage/StampMoment.h"

std::optional<QPointF>& StampMoment::menuBarAnchor() {
    static std::optional<QPointF> anchor;
    return anchor;
}
