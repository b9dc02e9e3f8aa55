/*
 * Works out where the parts of the shelf stand, from left to right, out of the primary screen's
 * edges and what the owners report. Nothing is cached, so each query measures afresh.
 */
#include "stage/Shelf.h"

#include "platform/Services.h"
#include "stage/Geo.h"

namespace Shelf {

Owners& owners() {
    return Services::get<Owners>();
}

Positions layout(const State& s) {
    Positions p;
    p.left = s.visibleLeft + kInset;
    p.bottom = s.bottomEdge + kInset;
    p.sealedX = p.left + (s.journeyActive ? kJourneyWidth + gap : 0);
    // An empty part takes neither width nor gap: a row 120 wide moves the pins by 120 plus the
    // gap, a width of 0 leaves them at sealedX.
    p.pinsX = p.sealedX + (s.sealedRowWidth > 0 ? s.sealedRowWidth + gap : 0);
    p.giftsX = p.pinsX + (s.pinCount > 0 ? kPinsWidth : 0);
    return p;
}

State current() {
    const Screen primary = Geo::primary();
    State s;
    s.visibleLeft = primary.visibleFrame.x();
    s.bottomEdge = Geo::bottomEdge(primary);
    const Owners& o = owners();
    // An owner that is not set counts as an empty part.
    s.journeyActive = o.journeyActive && o.journeyActive();
    s.sealedRowWidth = o.sealedRowWidth ? o.sealedRowWidth() : 0;
    s.pinCount = o.pinCount ? o.pinCount() : 0;
    return s;
}

double left() {
    return layout(current()).left;
}
double bottom() {
    return layout(current()).bottom;
}
double sealedX() {
    return layout(current()).sealedX;
}
double pinsX() {
    return layout(current()).pinsX;
}
double giftsX() {
    return layout(current()).giftsX;
}

void relayout() {
    for (const auto& relayoutPart : owners().relayout) relayoutPart();
}

}  // namespace Shelf
