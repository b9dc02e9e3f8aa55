#pragma once

#include <QRegion>

class QWindow;

// The few X11 requests overlay windows need; each does nothing when the
// program does not run on X11 (tests use the offscreen platform).
namespace X11 {

bool available();
// Clicks fall through the window except inside `region` (window-local,
// device-independent pixels); an empty region lets every click through.
void setInputRegion(QWindow* window, const QRegion& region);
// Shows a managed window on every workspace; call once the native window
// exists, before it is mapped.
void setOnAllDesktops(QWindow* window);

}  // namespace X11
