#pragma once

#include "games/GameLabel.h"
#include "games/Side.h"

#include <functional>

// Below a turn game's board while the other side is to move: where that
// move is made on this computer. Only developer mode has the hot key it
// names, so only there does it show, and only to the local user; otherwise
// it is hidden and takes no room (the status above says whose turn it is).
class TurnHint : public GameLabel {
    Q_OBJECT
  public:
    explicit TurnHint(Side side, QWidget* parent = nullptr);

    void setTheirTurn(bool theirTurn);
    // Whether the hint shows for a side and turn.
    static bool shows(Side side, bool theirTurn) {
        return side == Side::me && theirTurn && developerMode() && developerMode()();
    }
    // The shell installs the developer switch here.
    static std::function<bool()>& developerMode();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<bool()> developerMode;
    };

  private:
    Side side_;
};
