/*
 * Keeps a running count of the store's items that pass a test, counting them all once and then
 * adjusting for each change reported.
 */
#include "notes/ReminderTally.h"

#include "notes/ReminderStore.h"

ReminderTally::ReminderTally(ReminderStore& store, Test test)
    : store_(store), test_(std::move(test)) {
    recount();
    std::weak_ptr<bool> alive = alive_;
    store_.watch([this, alive](const Reminder* before, const Reminder* after) {
        if (!alive.lock()) return;
        if (!before && !after) {
            recount();
            return;
        }
        // An item that passes both before and after an edit nets zero.
        if (before && test_(*before)) --count_;
        if (after && test_(*after)) ++count_;
    });
}

void ReminderTally::retest(Test test) {
    test_ = std::move(test);
    recount();
}

void ReminderTally::recount() {
    count_ = 0;
    for (const Reminder& r : store_.items()) {
        if (test_(r)) ++count_;
    }
}
