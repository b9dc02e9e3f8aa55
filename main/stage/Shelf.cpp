#include "stage/Shelf.h"

#include "moments/GiftTray.h"
#include "moments/JourneyBar.h"
#include "notes/PinBoard.h"
#include "notes/SealedTray.h"
#include "stage/Geo.h"

namespace Shelf {

Positions layout(const State& s) {
    Positions p;
    p.left = s.visibleLeft + kInset;
    p.bottom = s.bottomEdge + kInset;
    p.sealedX = p.left + (s.journeyActive ? JourneyBar::width + gap : 0);
    p.pinsX = p.sealedX + (s.sealedRowWidth > 0 ? s.sealedRowWidth + gap : 0);
    p.giftsX = p.pinsX + (s.pinCount > 0 ? kPinsWidth : 0);
    return p;
}

State current() {
    const Screen primary = Geo::primary();
    State s;
    s.visibleLeft = primary.visibleFrame.x();
    s.bottomEdge = Geo::bottomEdge(primary);
    s.journeyActive = JourneyBar::shared().isActive();
    s.sealedRowWidth = SealedTray::shared().rowWidth();
    s.pinCount = PinBoard::shared().count();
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
    SealedTray::shared().relayout();
    PinBoard::shared().relayout();
    GiftTray::shared().relayout();
}

}  // namespace Shelf
