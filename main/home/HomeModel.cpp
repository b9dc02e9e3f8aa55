#include "home/HomeModel.h"

#include "games/GameStore.h"
#include "notes/PinBoard.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

HomeModel::HomeModel(QObject* parent) : QObject(parent) {
    reload();
    connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, this,
            &HomeModel::reload);
}

void HomeModel::setPage(HomePage page) {
    page_ = page;
    emit changed();
}

void HomeModel::reload() {
    pinned_ = PinBoard::shared().count();
    sealed_ = SealedTray::shared().count();
    emit changed();
}

int HomeModel::unseenCount() {
    // A missing or unreadable date counts as the distant past.
    const auto seenAt = Settings::date(Storage::key("incomingSeenAt"));
    int letters = 0;
    for (const Reminder& r : ReminderStore::shared().letters()) {
        if (r.kind == Reminder::Kind::partner && (!seenAt || r.due > *seenAt)) ++letters;
    }
    return letters + SealedTray::shared().count() +
           int(GameStore::shared().needsYou(Side::me).size());
}
