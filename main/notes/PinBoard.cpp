#include "notes/PinBoard.h"

PinBoard& PinBoard::shared() {
    static PinBoard* board = new PinBoard;
    return *board;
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
