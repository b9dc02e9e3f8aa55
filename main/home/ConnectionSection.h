#pragma once

#include "home/HomeActions.h"
#include "home/PairConnection.h"

#include <QWidget>

class QVBoxLayout;

// The pair's state as the cloud client reports it, with the one action
// that fits: pairing, the invitation window, or leaving (`actions.leave`)
// after a second click. `confirmLeave` lives with the window, so an armed
// leave button stays armed while the section is rebuilt.
class ConnectionSection {
  public:
    // Adds the section's rows to `column`.
    static void build(QVBoxLayout* column, const PairConnection& pair, const HomeActions& actions,
                      bool& confirmLeave, bool dark, const std::function<void()>& rebuild);
    // The texts the section shows now, top to bottom.
    static QStringList texts(const PairConnection& pair, bool confirmLeave);
};
