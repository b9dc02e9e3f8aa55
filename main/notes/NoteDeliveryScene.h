#pragma once

#include "notes/DeliveryPolicy.h"
#include "notes/Reminder.h"
#include "stage/StageScene.h"

#include <optional>

// Brings a delivered note onto the screen, with the full scene or as a quick card.
class NoteDeliveryScene : public StageScene {
  public:
    explicit NoteDeliveryScene(Reminder reminder);
    void play(std::function<void()> done) override;

    const Reminder& reminder() const { return reminder_; }
    // The style the delivery policy chose when the scene started playing.
    std::optional<DeliveryPolicy::Style> style() const { return style_; }

  private:
    Reminder reminder_;
    std::optional<DeliveryPolicy::Style> style_;
};
