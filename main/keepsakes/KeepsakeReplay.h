#pragma once

#include "notes/Reminder.h"

// Replays a kept letter.
// Waiting for its own issue: shows nothing yet.
class KeepsakeReplay {
  public:
    static void show(const Reminder& letter);
};
