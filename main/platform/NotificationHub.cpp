/*
 * Counts open batches and notes whether a post arrived meanwhile, so nested batches emit at most
 * once, when the last one closes.
 */
#include "platform/NotificationHub.h"

#include "platform/Services.h"

NotificationHub& NotificationHub::shared() {
    return Services::get<NotificationHub>();
}

void NotificationHub::postDataChanged() {
    if (batches_ > 0) {
        pending_ = true;
        return;
    }
    emit vendrixDataChanged();
}

NotificationHub::Batch::Batch() {
    ++shared().batches_;
}

NotificationHub::Batch::~Batch() {
    NotificationHub& hub = shared();
    if (--hub.batches_ > 0 || !hub.pending_) return;
    // Cleared before emitting, so a batch opened by a slot does not repeat the signal.
    hub.pending_ = false;
    emit hub.vendrixDataChanged();
}
