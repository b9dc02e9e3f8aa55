/*
 * Keeps which stamps are earned, and when, next to named counters that lead to some of them.
 * Features call `award` directly or go through `count`, which calls `award` once a threshold is
 * met. Both change the maps in memory first and then call `save`, which writes the whole book to
 * Settings and announces the change.
 */
#include "keepsakes/StampBook.h"

#include "platform/Services.h"
#include "platform/Storage.h"
#include "notes/ReminderStore.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <QJsonObject>

StampBook& StampBook::shared() {
    return Services::get<StampBook>([] { return new StampBook; });
}

const QStringList& StampBook::catalogue() {
    static const QStringList ids{"first_letter", "first_reply", "handwriting", "hearts_10",
                                 "hearts_100",   "night_owl",   "sharer",      "list_master",
                                 "on_my_way",    "anniversary"};
    return ids;
}

// Reads into local maps and assigns the members only at the end, so a wrong type or an unreadable
// date leaves the book empty, never half loaded.
StampBook::StampBook() : key_(Storage::key("stampBook")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored || !stored->isObject()) return;
    const QJsonObject o = stored->toObject();
    if (!o.value("earned").isObject() || !o.value("counters").isObject()) return;
    QMap<QString, QDateTime> earned;
    QMap<QString, int> counters;
    const QJsonObject e = o.value("earned").toObject();
    for (auto it = e.begin(); it != e.end(); ++it) {
        auto date = Json::toDate(it.value());
        if (!date) return;
        earned.insert(it.key(), *date);
    }
    const QJsonObject c = o.value("counters").toObject();
    for (auto it = c.begin(); it != c.end(); ++it) {
        if (!it.value().isDouble()) return;
        counters.insert(it.key(), it.value().toInt());
    }
    earned_ = earned;
    counters_ = counters;
}

// An id that is unknown or already earned changes nothing, so a later letter does not receive the
// same stamp again. The book is saved before the letter is updated.
bool StampBook::award(const QString& id, std::optional<QUuid> letter) {
    if (earned_.contains(id) || !catalogue().contains(id)) return false;
    earned_.insert(id, RunLoop::now());
    save();
    if (letter) ReminderStore::shared().update(*letter, [&](Reminder& r) { r.stamp = id; });
    return true;
}

void StampBook::count(const QString& name) {
    const int n = counters_.value(name) + 1;
    counters_.insert(name, n);
    save();
    // The test is >= rather than ==, so a counter already past its threshold still earns a missing
    // stamp; `award` turns the repeats away. The tenth heart saves twice, once for the count and
    // once for the stamp. Other names are only counted.
    if (name == "hearts") {
        if (n >= 10) award("hearts_10");
        if (n >= 100) award("hearts_100");
    } else if (name == "shares") {
        if (n >= 10) award("sharer");
    } else if (name == "listDone") {
        if (n >= 10) award("list_master");
    }
}

void StampBook::save() {
    QJsonObject earned, counters;
    for (auto it = earned_.begin(); it != earned_.end(); ++it) {
        earned[it.key()] = Json::fromDate(it.value());
    }
    for (auto it = counters_.begin(); it != counters_.end(); ++it) counters[it.key()] = it.value();
    Settings::set(key_, Json::serialize(QJsonObject{{"earned", earned}, {"counters", counters}}));
    emit NotificationHub::shared().vendrixDataChanged();
}
