#include "notes/CardOpening.h"

#include "platform/NotificationHub.h"

void CardOpening::present(const Reminder&, QPointF, bool announce) {
    if (announce) emit NotificationHub::shared().vendrixArrived();
}
