#pragma once

#include "platform/Services.h"

#include <functional>

class AvatarView;
class QWidget;

// The one character choice window.
class AvatarPanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    // Opens the window, or brings the open one forward (keeping its mode and
    // close action). `onClose` runs once when it closes, however it closes.
    static void show(bool firstRun = false, std::function<void()> onClose = nullptr);
    static void close();
    static QWidget* current();
    static AvatarView* view();
};
