#pragma once

#include <QList>
#include <QRectF>

#include <optional>

// The on-screen windows of every application, front to back, as the window
// manager reports them (EWMH). Each field is what the window declares;
// a missing one stays empty.
struct WindowEntry {
    // 0 for ordinary windows; raised ("above") and utility windows 3,
    // lowered ones -1, panels 25.
    std::optional<int> layer;
    // The owner's process id (_NET_WM_PID); for a window that does not name
    // one, a negative stand-in for its X client.
    std::optional<qint64> ownerPid;
    // Frame with decorations, in the X root's top-left coordinates.
    std::optional<QRectF> bounds;
    // _NET_WM_WINDOW_OPACITY as 0...1 when set.
    std::optional<double> alpha;
};

struct WindowListing {
    QList<WindowEntry> windows;
    // The owner of the active window, when there is one.
    std::optional<qint64> frontmostPid;
};

namespace WindowList {

// Desktop windows are left out. None when the window manager's list cannot
// be read (no X server, no EWMH window manager).
std::optional<WindowListing> onScreen();
qint64 ownPid();

// Tests: a fixed answer for onScreen(); nullopt returns to the real list.
void setFake(std::optional<std::optional<WindowListing>> listing);

}  // namespace WindowList
