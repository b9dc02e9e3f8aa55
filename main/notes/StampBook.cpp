/*
 * Keeps the earned stamps and the named counters in memory, reads them from settings as one JSON
 * object and writes the whole object back after a change. Counting saves the new number first and
 * then tries the stamps whose threshold it meets. Awarding records the time, saves, passes the
 * stamp to the letter hook and arranges the moment on screen.
 */
#include "notes/StampBook.h"

#include "platform/GameNumbers.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/OnDisk.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QJsonObject>

#include <cmath>

namespace {

// Beyond this a date is not one the program wrote (seconds since 2001).
constexpr double kLatestSeconds = 1e11;

}  // namespace

std::function<void(const QUuid&, const QString&)>& StampBook::letterHook() {
    return Services::get<Hooks>().letter;
}

StampBook& StampBook::shared() {
    return Services::get<StampBook>();
}

StampBook::StampBook() : key_(Storage::key("stampBook")) {
    auto stored = Json::parse(Settings::bytes(key_));
    if (!stored || !stored->isObject()) return;
    const QJsonObject o = stored->toObject();
    if (!o.value("earned").isObject() || !o.value("counters").isObject()) return;
    QMap<QString, QDateTime> earned;
    QMap<QString, qint64> counters;
    const QJsonObject e = o.value("earned").toObject();
    for (auto it = e.begin(); it != e.end(); ++it) {
        const double seconds = it.value().toDouble(NAN);
        if (!it.value().isDouble() || !std::isfinite(seconds) ||
            std::abs(seconds) > kLatestSeconds) {
            // One bad entry drops the whole book: the members are assigned only after both loops
            // have succeeded, so a half-read book is never kept.
            return;
        }
        earned.insert(it.key(), Json::toDate(seconds));
    }
    const QJsonObject c = o.value("counters").toObject();
    for (auto it = c.begin(); it != c.end(); ++it) {
        const auto n = Json::integer(it.value());
        if (!n) return;
        counters.insert(it.key(), *n);
    }
    earned_ = earned;
    counters_ = counters;
}

bool StampBook::award(const QString& id, std::optional<QUuid> letter) {
    // Refusing a stamp already held keeps its first date and lets count() ask again on later
    // increments.
    if (earned_.contains(id)) return false;
    const auto stamp = Stamp::find(id);
    if (!stamp) return false;
    NotificationHub::Batch batch;  // the book and the stamped letter change together
    earned_.insert(id, RunLoop::now());
    save();
    if (letter && letterHook()) letterHook()(*letter, id);
    // Shown once the book is on the disk; a stamp the disk refused waits in
    // memory for the writer's retry and is not announced.
    if (onEarned) {
        // The callbacks hold copies of onEarned and the stamp, so they do not reach into the book
        // when they run later.
        Settings::whenSaved([show = onEarned, stamp = *stamp](bool saved) {
            if (saved) wait(kMomentDelay, [show, stamp] { show(stamp); });
        });
    }
    return true;
}

void StampBook::count(const QString& name) {
    const qint64 n = GameNumbers::plusOne(counters_.value(name));
    counters_.insert(name, n);
    save();
    if (name == "hearts") {
        // At least, not exactly: a counter already past its threshold still earns a missing stamp
        // at the next count. At 100 both are tried, and the one already held is refused.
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
    NotificationHub::shared().postDataChanged();
}
