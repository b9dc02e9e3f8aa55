/*
 * Folds repeated requests into one queued call, with a flag that is set while a run is waiting.
 */
#include "home/CoalescedCall.h"

CoalescedCall::CoalescedCall(QObject* owner, std::function<void()> call)
    : owner_(owner), call_(std::move(call)) {}

void CoalescedCall::request() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        owner_,
        [this] {
            // Cleared before the call, so a request made from within it queues another run.
            pending_ = false;
            call_();
        },
        Qt::QueuedConnection);
}
