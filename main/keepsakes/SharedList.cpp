/*
 * Holds the shared list in memory and writes it whole to the settings after each change. Changes
 * made here and those from remote meet in save, whose flag decides whether the list is also pushed
 * to CloudSync; remote ones pass false, so they aren't pushed back.
 */
#include "keepsakes/SharedList.h"

#include "platform/Services.h"
#include "platform/EventKind.h"
#include "platform/Storage.h"
#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

SharedList& SharedList::shared() {
    return Services::get<SharedList>([] { return new SharedList; });
}

SharedList::SharedList() : key_(Storage::key("sharedList")) {
    auto stored = Json::parse(Settings::bytes(key_));
    // Stored bytes that don't parse, or don't form a list, leave the list empty.
    if (!stored) return;
    if (auto items = ListItem::listFromJson(*stored)) items_ = *items;
}

QList<ListItem> SharedList::open() const {
    QList<ListItem> result;
    for (const ListItem& item : items_) {
        if (!item.done) result.append(item);
    }
    return result;
}

ListItem SharedList::add(const QString& text, bool byPartner) {
    ListItem item{.text = text, .byPartner = byPartner, .added = RunLoop::now()};
    items_.prepend(item);
    save(true);
    if (!byPartner) {
        CoupleCloud::shared().send(EventKinds::wire(EventKind::list),
                                   CloudPayload{.text = text, .ref = Json::uuidText(item.id)});
    }
    return item;
}

ListItem SharedList::insertRemote(const QUuid& id, const QString& text) {
    for (const ListItem& item : items_) {
        // A known id returns the entry as it stands and saves nothing, so a message delivered
        // twice adds one entry.
        if (item.id == id) return item;
    }
    ListItem item{.id = id, .text = text, .byPartner = true, .added = RunLoop::now()};
    items_.prepend(item);
    save(false);
    return item;
}

void SharedList::applyRemote(const QList<ListItem>& items) {
    items_ = items;
    save(false);
}

void SharedList::save(bool sync) {
    Settings::set(key_, Json::serialize(ListItem::toJson(items_)));
    emit NotificationHub::shared().vendrixDataChanged();
    if (sync) CloudSync::shared().push("list");
}
