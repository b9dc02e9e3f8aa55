#pragma once

#include "notes/Reminder.h"
#include "stage/StageScene.h"

// Brings a delivered note onto the screen, with the full scene or as a quick card.
class NoteDeliveryScene : public StageScene {
public:
    explicit NoteDeliveryScene(Reminder reminder);
    void play(std::function<void()> done) override;

    const Reminder& reminder() const { return reminder_; }

private:
    Reminder reminder_;
};
