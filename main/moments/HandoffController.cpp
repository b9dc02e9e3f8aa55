#include "moments/HandoffController.h"

HandoffController& HandoffController::shared() {
    static HandoffController* controller = new HandoffController;
    return *controller;
}

void HandoffController::debugTrigger(HandoffSession::Origin, const QString&) {}
