#pragma once

#include <functional>
#include <vector>

// The row of small windows along the bottom left of the primary screen: the
// journey bar, the sealed envelopes, the pinned notes and the gift boxes, left
// to right. It owns no windows: it says where each part starts and asks the
// owners to lay themselves out again.
namespace Shelf {

constexpr double kJourneyWidth = 270;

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

// What the owners of the row's windows report and do: a service of the
// program, connected by the composition. A part nobody reports is absent.
struct Owners {
    std::function<bool()> journeyActive;
    std::function<double()> sealedRowWidth;
    std::function<int()> pinCount;
    // Each lays its windows out again, in the row's order.
    std::vector<std::function<void()>> relayout;
};
Owners& owners();

Positions layout(const State& state);
State current();

double left();
double bottom();
double sealedX();
double pinsX();
double giftsX();

// The owners (the sealed-envelope tray, the pin board and the gift tray)
// move their windows to the current positions, in this order.
void relayout();

}  // namespace Shelf
