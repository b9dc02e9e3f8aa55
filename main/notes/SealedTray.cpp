#include "notes/SealedTray.h"

#include "notes/ReminderStore.h"
#include "platform/NotificationHub.h"
#include "platform/Services.h"
#include "stage/Shelf.h"

SealedTray& SealedTray::shared() {
    return Services::get<SealedTray>([] { return new SealedTray; });
}

void SealedTray::add(const Reminder& reminder) {
    if (order_.contains(reminder.id)) return;
    ReminderStore::shared().update(reminder.id, [](Reminder& r) { r.sealed = true; });
    order_.append(reminder.id);
    Shelf::relayout();
    emit NotificationHub::shared().vendrixArrived();
    emit NotificationHub::shared().vendrixDataChanged();
}

void SealedTray::restore(const Reminder& reminder) {
    add(reminder);
}

void SealedTray::remove(const QUuid& id) {
    if (!order_.removeOne(id)) return;
    Shelf::relayout();
    emit NotificationHub::shared().vendrixDataChanged();
}

void SealedTray::openNext() {
    // A letter is unsealed only when the reading card takes it over, so an
    // envelope never leaves the tray unread.
}

void SealedTray::relayout() {}

double SealedTray::rowWidth() const {
    return order_.isEmpty() ? 0 : kStep * order_.size() + kRowMargin;
}
