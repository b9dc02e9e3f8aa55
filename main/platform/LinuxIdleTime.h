#pragma once

#include "platform/IdleTime.h"

#include <QByteArray>

struct _XDisplay;

// The X server's own count (XScreenSaver extension) of the time since the last
// input event, over a connection of its own. Without a display or the
// extension there is no answer.
class LinuxIdleTime : public IdleTime {
  public:
    // `display` empty: $DISPLAY.
    explicit LinuxIdleTime(QByteArray display = {});
    ~LinuxIdleTime() override;
    std::optional<double> seconds() override;

  private:
    QByteArray display_;
    _XDisplay* connection_ = nullptr;
    bool tried_ = false;
};
