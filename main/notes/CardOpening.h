#pragma once

#include "notes/ReadingCard.h"
#include "notes/Reminder.h"

#include <QHash>
#include <QPointF>
#include <QUuid>

#include <memory>

// The reading cards opened from a point of the screen, by note id, kept
// until they finish: one set for the program.
struct LiveCards {
    QHash<QUuid, std::shared_ptr<ReadingCard>> cards;
};

// Opens any reminder as a reading card that flies out of a point of the
// screen: a clicked pinned card, a revealed surprise, a knock's envelope.
class CardOpening {
  public:
    static constexpr double kFlightSeconds = 0.5;
    static constexpr double kOpensAfter = 0.52;

    // `from` is a global point; `announce` posts vendrixArrived first.
    static void present(const Reminder& reminder, QPointF from, bool announce);

    // A reading card centred on the global point `centre`, kept in live()
    // until it finishes; the caller starts it.
    static std::shared_ptr<ReadingCard> keep(const Reminder& reminder, QPointF centre,
                                             const Screen& screen);

    // The reading cards opened here, kept until they finish; a second
    // opening of the same note replaces the first.
    static QHash<QUuid, std::shared_ptr<ReadingCard>>& live();
};
