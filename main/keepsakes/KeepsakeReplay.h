#pragma once

#include "notes/Reminder.h"

// Replays a kept letter.
class KeepsakeReplay {
public:
    static void show(const Reminder& letter);
};
