/*
 * Asks the X server for the idle time over a connection that the first seconds() call opens and
 * the destructor closes. A failed first attempt is final: tried_ stays set, so later calls return
 * nullopt without retrying.
 */
#include "platform/LinuxIdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>

LinuxIdleTime::LinuxIdleTime(QByteArray display) : display_(std::move(display)) {}

LinuxIdleTime::~LinuxIdleTime() {
    if (connection_) XCloseDisplay(connection_);
}

std::optional<double> LinuxIdleTime::seconds() {
    if (!tried_) {
        tried_ = true;
        // XOpenDisplay(nullptr) reads $DISPLAY itself; without one there is nothing to ask.
        if (!display_.isEmpty() || std::getenv("DISPLAY")) {
            connection_ = XOpenDisplay(display_.isEmpty() ? nullptr : display_.constData());
        }
        int event = 0, error = 0;
        // Without the extension the connection is dropped, so the null check below covers both
        // failures.
        if (connection_ && !XScreenSaverQueryExtension(connection_, &event, &error)) {
            XCloseDisplay(connection_);
            connection_ = nullptr;
        }
    }
    if (!connection_) return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info) return std::nullopt;
    std::optional<double> idle;
    if (XScreenSaverQueryInfo(connection_, DefaultRootWindow(connection_), info)) {
        // The server counts in milliseconds: 1500 becomes 1.5.
        idle = double(info->idle) / 1000.0;
    }
    XFree(info);
    return idle;
}
