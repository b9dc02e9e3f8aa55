#pragma once

#include "cloud/Side.h"
#include "games/GameLabel.h"

// Below a turn game's board while the other side is to move: where that
// move is made on this computer. Shown only to the local user; otherwise it
// is hidden and takes no room.
class TurnHint : public GameLabel {
    Q_OBJECT
  public:
    explicit TurnHint(Side side, QWidget* parent = nullptr);

    void setTheirTurn(bool theirTurn);
    // Whether the hint shows for a side and turn.
    static bool shows(Side side, bool theirTurn) { return side == Side::me && theirTurn; }

  private:
    Side side_;
};
