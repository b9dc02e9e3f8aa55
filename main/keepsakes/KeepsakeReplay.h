#pragma once

#include "notes/Reminder.h"

// Plays a kept letter once more on an overlay above everything: the card
// springs in tilted, its reply shows on a paper strip below it, the
// handwriting is written again, and after a pause it all fades away. Each
// call has its own window; clicks pass through.
class KeepsakeReplay {
  public:
    static constexpr double kWriteDelay = 0.3;
    // Seconds the card stays after its handwriting is written.
    static constexpr double kHold = 2.5;
    static constexpr double kReplyHold = 1;
    static constexpr double kFade = 0.35;
    static constexpr double kCloseAfterFade = 0.4;

    static void show(const Reminder& letter);
};
