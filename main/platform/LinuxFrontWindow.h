#pragma once

#include "platform/FrontWindow.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

struct xcb_connection_t;

// Reads the window manager's view (EWMH) over its own X connection: the active
// window, or, when that is one of ours or there is none, the top-most visible
// window of another process; it is full screen when its _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN. Without an X display nothing is full screen.
class LinuxFrontWindow : public FrontWindow {
public:
    // `display` empty: $DISPLAY.
    explicit LinuxFrontWindow(QByteArray display = {});
    ~LinuxFrontWindow() override;
    bool isFullScreen() override;

private:
    bool connect();

    struct Atoms {
        uint32_t active, stacking, state, fullScreen, hidden, pid;
    };

    QByteArray display_;
    xcb_connection_t* connection_ = nullptr;
    int screen_ = 0;
    std::unique_ptr<Atoms> atoms_;
};
