#pragma once

#include "platform/FrontWindow.h"

#include <QByteArray>

#include <QSocketNotifier>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct xcb_connection_t;

// Reads the window manager's view (EWMH) over its own X connection: the active
// window, or, when that is one of ours or there is none, the top-most visible
// window of another process; it is full screen when its _NET_WM_STATE holds
// _NET_WM_STATE_FULLSCREEN. Without an X display nothing is full screen.
// Once watched, it follows property-change events on the root window and on
// that window, and answers from what it last saw.
class LinuxFrontWindow : public FrontWindow {
  public:
    // `display` empty: $DISPLAY.
    explicit LinuxFrontWindow(QByteArray display = {});
    ~LinuxFrontWindow() override;
    bool isFullScreen() override;
    bool watch(std::function<void()> changed) override;

  private:
    bool connect();
    uint32_t root() const;
    // The window that counts, if any.
    std::optional<uint32_t> front();
    bool fullScreen(uint32_t window);
    // Reads the state again after property changes and tells the watchers.
    void update();
    void readEvents();

    struct Atoms {
        uint32_t active, stacking, state, fullScreen, hidden, pid;
    };

    QByteArray display_;
    xcb_connection_t* connection_ = nullptr;
    int screen_ = 0;
    std::unique_ptr<Atoms> atoms_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::function<void()>> watchers_;
    std::optional<uint32_t> watched_;  // the front window whose state we follow
    bool fullScreen_ = false;          // as last seen, while watching
};
