#pragma once

#include "platform/Services.h"

#include "keepsakes/BoxTab.h"

class BoxModel;
class BoxSelection;
class BoxView;
class QWidget;

// The keepsake box ("Bizim kutu"): one floating window with the list,
// drawer, letters and stamps tabs.
class BoxPanel {
  public:
    // The open window, kept among the program's services: how it is made.
    static Services::Maker openState();

    // Opens the box on a tab, or switches the open one to it and brings it
    // forward where it stands.
    static void show(BoxTab tab);
    static void close();

    // The open box's window, view and selection; none while closed.
    static QWidget* window();
    static BoxView* view();
    static BoxSelection* selection();
};
