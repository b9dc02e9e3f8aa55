#pragma once

#include "notes/Reminder.h"

// Opens a kept letter again, from the inbox or the keepsake box: its reading
// card springs in beside the home window, writes the handwriting anew and
// shows an earlier answer under it; the text scrolls, and the card stays
// until the user closes it. A second opening of the same letter replaces it.
class KeepsakeReplay {
  public:
    static constexpr double kSpring = 0.3;

    static void show(const Reminder& letter);
};
