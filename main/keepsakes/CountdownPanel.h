#pragma once

#include "platform/Services.h"

class QWidget;

// The small window in which the next meeting's day and title are picked,
// saved or removed. One at a time; it starts from the stored countdown.
class CountdownPanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    static void show();
    static void close();
    // The open window; none while closed.
    static QWidget* current();
};
