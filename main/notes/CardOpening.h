#pragma once

#include "notes/Reminder.h"

#include <QPointF>

// The quick card: a note card flies from a point to the reading point and
// opens the reading card there.
// Waiting for its own issue: only announces the arrival yet.
class CardOpening {
  public:
    // `from` is a global point; `announce` posts vendrixArrived first.
    static void present(const Reminder& reminder, QPointF from, bool announce);
};
