#include "moments/ReceivedClipScene.h"

#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"

ReceivedClipScene::ReceivedClipScene(SharedItem item) : item_(std::move(item)) {}

void ReceivedClipScene::play(std::function<void()> done) {
    emit NotificationHub::shared().vendrixArrived();
    // No card is drawn yet: end on the next turn so the director's queue moves on.
    wait(0, std::move(done));
}
