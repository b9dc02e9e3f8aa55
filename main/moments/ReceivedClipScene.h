#pragma once

#include "moments/SharedItem.h"
#include "stage/StageScene.h"

// A paper plane brings a received clipboard item and opens it as a card.
// Waiting for its own issue: draws nothing yet and ends at once.
class ReceivedClipScene : public StageScene {
  public:
    explicit ReceivedClipScene(SharedItem item);
    void play(std::function<void()> done) override;

    const SharedItem& item() const { return item_; }

  private:
    SharedItem item_;
};
