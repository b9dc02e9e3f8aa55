#pragma once

#include "notes/Reminder.h"

#include <QPointF>

// The quick card: a note card flies from a point to the reading point and
// opens the reading card there.
class CardOpening {
public:
    // `from` is a global point; `announce` posts vendrixArrived first.
    static void present(const Reminder& reminder, QPointF from, bool announce);
};
