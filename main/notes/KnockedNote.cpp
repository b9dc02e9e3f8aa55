#include "notes/KnockedNote.h"

#include "notes/CardOpening.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"

namespace KnockedNote {

void handOff(const QString& note, const QDateTime& heldSince, std::optional<QPointF> openedFrom) {
    const Reminder reminder{
        .kind = Reminder::Kind::partner, .text = note, .due = heldSince, .delivered = true};
    ReminderStore::shared().add(reminder);
    if (openedFrom)
        CardOpening::present(reminder, *openedFrom, true);
    else
        SealedTray::shared().add(reminder);
}

}  // namespace KnockedNote
