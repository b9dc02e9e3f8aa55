#include "moments/HandoffController.h"

#include "platform/Services.h"

HandoffController& HandoffController::shared() {
    return Services::get<HandoffController>([] { return new HandoffController; });
}

void HandoffController::debugTrigger(HandoffSession::Origin, const QString&) {}
