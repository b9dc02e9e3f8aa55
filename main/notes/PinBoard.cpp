#include "notes/PinBoard.h"

#include "platform/Services.h"

PinBoard& PinBoard::shared() {
    return Services::get<PinBoard>([] { return new PinBoard; });
}

void PinBoard::pin(const Reminder& reminder) {
    for (const Reminder& r : pinned_) {
        if (r.id == reminder.id) return;
    }
    pinned_.append(reminder);
    relayout();
}

void PinBoard::remove(const QUuid& id) {
    if (pinned_.removeIf([&](const Reminder& r) { return r.id == id; }) > 0) relayout();
}

void PinBoard::showAll() {}

void PinBoard::relayout() {}
