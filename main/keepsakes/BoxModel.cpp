#include "keepsakes/BoxModel.h"

#include "cloud/SharedDrawer.h"
#include "cloud/SharedList.h"
#include "cloud/StampBook.h"
#include "notes/ReminderStore.h"
#include "platform/NotificationHub.h"
#include "platform/Services.h"

BoxModel& BoxModel::shared() {
    return Services::get<BoxModel>();
}

BoxModel::BoxModel(QObject* parent) : QObject(parent) {
    start();
}

BoxModel::BoxModel(Deferred, QObject* parent) : QObject(parent) {}

void BoxModel::start() {
    if (started_) return;
    started_ = true;
    reload();
    connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, this,
            &BoxModel::reload);
}

void BoxModel::reload() {
    // Each part tells its views only when it changed, so a tick on the list
    // leaves the letters alone.
    const auto take = [](auto& mine, auto fresh) {
        if (mine == fresh) return false;
        mine = std::move(fresh);
        return true;
    };
    const bool list = take(list_, SharedList::shared().items());
    const bool drawer = take(drawer_, SharedDrawer::shared().items());
    const bool letters = take(letters_, ReminderStore::shared().letters());
    const bool earned = take(earned_, StampBook::shared().earned());
    if (list) emit listChanged();
    if (drawer) emit drawerChanged();
    if (letters) emit lettersChanged();
    if (earned) emit earnedChanged();
    emit changed();
}
