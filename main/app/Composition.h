#pragma once

#include "platform/Services.h"

#include <vector>

class Arrivals;
class Shell;

// Builds the program's services: the one list of how each is made and wired,
// in the order they are made. The program makes them all at launch and keeps
// them for the run; tests offer the same list and each is made on first use.
// A maker hands a service those it needs from the set, so every service a
// maker asks for is listed before it.
class Composition {
  public:
    // The makers, in the order the program makes them; the services go the
    // other way round.
    static std::vector<Services::Maker> makers();

    // Makes the launch's arrival path the reminder store's delivery and hands
    // it what the cloud client receives, for as long as `arrivals` lives.
    // Before the store starts: it may find reminders due at once.
    static void connect(Arrivals& arrivals);
    // Ties the shell's home panel to the edge badge both ways, and keeps
    // cards and toasts clear of the panel, for as long as `shell` lives.
    static void connect(Shell& shell);

    // Makes every service, in order. Storage's prefix must already be set:
    // the stores read their files as they are made.
    Composition();
    // Destroys them all, the last made first.
    ~Composition();

    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;
};
