#pragma once

#include "notes/Reminder.h"

#include <QList>
#include <QUuid>

#include <functional>

// The column of pinned notes beside the shelf.
class PinBoard {
public:
    static PinBoard& shared();

    // Called with the id of a note the user completes on the board.
    std::function<void(const QUuid&)> onComplete;

    // Pins a delivered reminder; one already pinned is ignored.
    void pin(const Reminder& reminder);
    // Takes that note off the board; nothing when it is not pinned.
    void remove(const QUuid& id);
    // Lays every pinned card out fully for 15 s; nothing when none is pinned.
    void showAll();
    void relayout();

    int count() const { return int(pinned_.size()); }

private:
    QList<Reminder> pinned_;
};
