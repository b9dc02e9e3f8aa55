/*
 * Keeps the list in memory and writes it whole to the settings after a change. Local edits save
 * with sync true, which ends in onLocalChange and so in an upload. Changes from the partner save
 * with sync false, so they are not sent straight back. Entries are found by id, and new ones go in
 * front.
 */
#include "cloud/SharedList.h"

#include "cloud/StampBook.h"
#include "cloud/TextLimits.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <algorithm>

std::function<void()>& SharedList::tickedHook() {
    static std::function<void()> hook;
    return hook;
}

SharedList& SharedList::shared() {
    return Services::get<SharedList>();
}

SharedList::SharedList(QString key) : key_(std::move(key)) {
    auto stored = Json::parse(Settings::bytes(key_));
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
    ListItem item{.text = TextLimits::cut(text, TextLimits::listEntry),
                  .byPartner = byPartner,
                  .added = RunLoop::now()};
    items_.prepend(item);
    // By the time onOwnEntry runs below, the entry is in the list and handed to the settings.
    save(true);
    // The partner simulator's entries stay on this computer's list.
    if (!byPartner && onOwnEntry) onOwnEntry(item);
    return item;
}

void SharedList::setDone(const QUuid& id, bool done) {
    // The tick, its counter and any stamp it earns are one change.
    NotificationHub::Batch batch;
    for (ListItem& item : items_) {
        if (item.id != id) continue;
        // Setting the state an entry already has stops here, so a repeated tick neither sounds,
        // saves nor counts towards "listDone" again.
        if (item.done == done) return;
        item.done = done;
        save(true);
        if (done) {
            if (tickedHook()) tickedHook()();
            StampBook::shared().count("listDone");
        }
        return;
    }
}

void SharedList::remove(const QUuid& id) {
    items_.removeIf([&](const ListItem& item) { return item.id == id; });
    save(true);
}

void SharedList::clearDone() {
    items_.removeIf([](const ListItem& item) { return item.done; });
    save(true);
}

std::optional<ListItem> SharedList::insertRemote(const QUuid& id, const QString& text) {
    // Looked up before the size check: an entry delivered twice gets its existing copy back even
    // from a full list, without a call to onFull.
    for (const ListItem& item : items_) {
        if (item.id == id) return item;
    }
    if (items_.size() >= kMostItems) {
        if (onFull) onFull();
        return std::nullopt;
    }
    ListItem item{.id = id,
                  .text = TextLimits::cut(text, TextLimits::listEntry),
                  .byPartner = true,
                  .added = RunLoop::now()};
    items_.prepend(item);
    save(false);
    return item;
}

void SharedList::applyRemote(const QList<ListItem>& items) {
    // first() must not be asked for more than the list holds, hence the smaller number: 2300
    // entries keep their first 2000, 3 keep all 3.
    items_ = items.first(std::min<qsizetype>(items.size(), kMostItems));
    for (ListItem& item : items_) item.text = TextLimits::cut(item.text, TextLimits::listEntry);
    save(false);
}

void SharedList::save(bool sync) {
    Settings::set(key_, Json::serialize(ListItem::toJson(items_)));
    NotificationHub::shared().postDataChanged();
    if (sync && onLocalChange) onLocalChange();
}
