#include "notes/NoteDeliveryScene.h"

#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"

NoteDeliveryScene::NoteDeliveryScene(Reminder reminder) : reminder_(std::move(reminder)) {}

void NoteDeliveryScene::play(std::function<void()> done) {
    emit NotificationHub::shared().vendrixArrived();
    style_ = DeliveryPolicy::style(reminder_);
    if (*style_ == DeliveryPolicy::Style::full) DeliveryPolicy::recordFull(reminder_.kind);
    // No card is drawn yet: end on the next turn so the director's queue moves on.
    wait(0, std::move(done));
}
