#pragma once

#include "platform/Screens.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>

// Screen geometry every scene, toast, card and badge places itself by, in
// global coordinates (y up). Reads the screens on every call; caches nothing.
namespace Geo {

// The centre of the status item in global coordinates, recorded by the shell
// shortly after launch; what flies "into the menu bar" flies there.
std::optional<QPointF>& menuBarAnchor();
// Holds it: a service of the program.
struct MenuBarAnchor {
    std::optional<QPointF> point;
};

// The frame of a window that cards must not cover (the home window while it
// is open), in global coordinates; set by the shell. A service of the program.
struct KeepClear {
    std::function<std::optional<QRectF>()> frame;
};
std::function<std::optional<QRectF>()>& keepClear();

// The first screen; a 1440 x 900 stand-in when the system reports none.
Screen primary();
// The first screen with a camera notch (none on Linux).
std::optional<Screen> notchScreen();
// The screen under the pointer, else the primary one.
Screen cursorScreen();

// Frame top minus visible top when positive (a top panel), else 24.
double menuBarHeight(const Screen& screen);
std::optional<QRectF> notchRect(const Screen& screen);
// The lowest usable y: above a bottom panel, else the frame's bottom.
double bottomEdge(const Screen& screen);
// The status item's heart: the recorded menu-bar anchor, else a point in the
// menu bar 200 pt left of the visible right edge.
QPointF heartAnchor(const Screen& screen);
// Where a note card of the given size is read, in the screen's local
// coordinates: its top 28 pt under the visible top, under the heart. `reach`
// is what shows with the card, about its centre (y up; by default the card
// and 24 pt on either side): it stays inside the visible frame and, where
// the screen has room, beside the window to keep clear rather than over it.
QPointF readingPoint(const Screen& screen, QSizeF card, std::optional<QRectF> reach = std::nullopt);
// The frame of another application's front window, or none.
std::optional<QRectF> frontWindowFrame();

}  // namespace Geo
