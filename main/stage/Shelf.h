#pragma once

// The row of small windows along the bottom left of the primary screen: the
// journey bar, the sealed envelopes, the pinned notes and the gift boxes, left
// to right. It owns no windows: it says where each part starts and asks the
// owners to lay themselves out again.
namespace Shelf {

constexpr double gap = 10;
constexpr double kInset = 12;
constexpr double kPinsWidth = 160;

// What the row depends on, as its owners report it.
struct State {
    double visibleLeft = 0;  // the primary screen's visible frame
    double bottomEdge = 0;   // Geo::bottomEdge of the primary screen
    bool journeyActive = false;
    double sealedRowWidth = 0;
    int pinCount = 0;
};

struct Positions {
    double left, bottom, sealedX, pinsX, giftsX;
};

Positions layout(const State& state);
State current();

double left();
double bottom();
double sealedX();
double pinsX();
double giftsX();

// The sealed-envelope tray, the pin board and the gift tray move their
// windows to the current positions, in this order.
void relayout();

}  // namespace Shelf
