#pragma once

#include "platform/Services.h"

#include "home/PartnerActions.h"

class PartnerView;
class QWidget;

// The partner test panel ("Onun tarafı · test"): plays the partner's side on
// this computer. One at a time; a new one opens at the top left of the
// screen on the start tab.
class PartnerPanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    // Opens the panel, or brings the open one forward; an open panel keeps
    // the actions it was opened with.
    static void show(const PartnerActions& actions);
    // Closes the visible panel, else does what show() does.
    static void toggle(const PartnerActions& actions);
    static void close();
    // The open panel's window and view; none while closed.
    static QWidget* window();
    static PartnerView* view();
};
