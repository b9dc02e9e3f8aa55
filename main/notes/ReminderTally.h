#pragma once

#include "notes/Reminder.h"

#include <functional>
#include <memory>

class ReminderStore;

// How many of a store's items pass a test, kept from the store's changes:
// asking costs nothing, and a change costs one test, however many letters
// the store holds.
class ReminderTally {
  public:
    using Test = std::function<bool(const Reminder&)>;

    ReminderTally(ReminderStore& store, Test test);
    ReminderTally(const ReminderTally&) = delete;
    ReminderTally& operator=(const ReminderTally&) = delete;

    int count() const { return count_; }
    // Counts the store afresh under another test: for a test that reads
    // something kept outside the store.
    void retest(Test test);

  private:
    void recount();

    ReminderStore& store_;
    Test test_;
    int count_ = 0;
    // The store outlives no tally's callbacks: they check this first.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
