#include "cloud/CloudSync.h"

#include "cloud/CoupleCloud.h"
#include "cloud/SharedStores.h"
#include "platform/EventKind.h"
#include "platform/Json.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

constexpr double kDebounceSeconds = 1;

}  // namespace

CloudSync& CloudSync::shared() {
    return Services::get<CloudSync>();
}

const QStringList& CloudSync::keys() {
    static const QStringList keys{"games", "goals", "list", "countdown"};
    return keys;
}

CloudSync::CloudSync(CoupleCloud& cloud, SharedStores& stores, QObject* parent)
    : QObject(parent),
      cloud_(cloud),
      stores_(stores),
      dirtyKey_(cloud.profile().key("syncDirty")) {}

QStringList CloudSync::dirty() const {
    QStringList keys;
    const auto stored = Json::parse(Settings::bytes(dirtyKey_));
    if (!stored) return keys;
    for (const QJsonValue& v : stored->toArray()) {
        if (v.isString() && !keys.contains(v.toString())) keys << v.toString();
    }
    return keys;
}

void CloudSync::storeDirty(const QStringList& keys) {
    if (keys.isEmpty()) {
        Settings::remove(dirtyKey_);
        return;
    }
    Settings::set(dirtyKey_, Json::serialize(QJsonArray::fromStringList(keys)));
}

void CloudSync::markDirty(const QString& key) {
    QStringList keys = dirty();
    if (!keys.contains(key)) storeDirty(keys << key);
}

void CloudSync::clearDirty(const QString& key) {
    QStringList keys = dirty();
    if (keys.removeAll(key) > 0) storeDirty(keys);
}

void CloudSync::push(const QString& key) {
    if (applying_ || !cloud_.isPaired() || !keys().contains(key)) return;
    markDirty(key);
    QPointer<CloudSync> self(this);
    debounce_.startOnce(kDebounceSeconds, [self] {
        if (self) self->uploadDirty();
    });
}

std::optional<QByteArray> CloudSync::encode(const QString& key) const {
    const std::optional<bool> creator = cloud_.isCreator();
    if (!creator) return std::nullopt;
    if (key == "games") {
        return Json::serialize(stores_.games(*creator));
    }
    if (key == "goals") {
        QList<Goal> goals = stores_.goals();
        if (!*creator) {
            for (Goal& goal : goals) goal = goal.swapped();
        }
        return Json::serialize(Goal::toJson(goals));
    }
    if (key == "list") return stores_.listRow(*creator);
    if (key == "countdown") return Json::serialize(stores_.countdown().toJson());
    return std::nullopt;
}

Task<void> CloudSync::uploadDirty() {
    // Until the backend has said who created the pair, a value cannot be
    // put into the creator's point of view: it waits, marked.
    if (!cloud_.isCreator()) co_return;
    QPointer<CloudSync> self(this);
    QStringList keys = dirty();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        const std::optional<QByteArray> value = encode(key);
        if (!value) continue;
        const auto written = co_await cloud_.putState(key, *value);
        if (!self) co_return;
        if (!written) {
            CloudTest::log("SYNC upload failed: " + key + " " + written.error().text());
            co_return;
        }
        clearDirty(key);
        cloud_.send(EventKinds::wire(EventKind::sync), CloudPayload{.text = key});
    }
}

Task<bool> CloudSync::pull(QString key) {
    if (!keys().contains(key) || !cloud_.isCreator()) co_return false;
    QPointer<CloudSync> self(this);
    const auto row = co_await cloud_.getState(key);
    if (!self || !row || !cloud_.isCreator()) co_return false;
    applying_ = true;
    apply(key, row->value, row->updatedAt);
    CloudTest::log("SYNC pulled " + key);
    if (!dirty().isEmpty()) uploadDirty();
    applying_ = false;
    co_return true;
}

Task<void> CloudSync::pullAll() {
    if (!cloud_.isCreator()) co_return;
    QPointer<CloudSync> self(this);
    co_await uploadDirty();
    for (const QString& key : keys()) {
        if (!self) co_return;
        if (!co_await pull(key) && self) markDirty(key);
    }
    if (self) co_await uploadDirty();
}

void CloudSync::apply(const QString& key, const QByteArray& value, const QDateTime& updatedAt) {
    const auto parsed = Json::parse(value);
    if (!parsed) return;
    const bool creator = cloud_.isCreator().value_or(false);
    if (key == "games") {
        if (stores_.applyGames(*parsed, creator).value_or(false)) markDirty("games");
    } else if (key == "goals") {
        auto pulled = Goal::listFromJson(*parsed);
        if (!pulled) return;
        QSet<QUuid> ids;
        for (Goal& goal : *pulled) {
            if (!creator) goal = goal.swapped();
            ids.insert(goal.id);
        }
        QList<Goal> kept;
        for (const Goal& goal : stores_.goals()) {
            if (!ids.contains(goal.id) && goal.created > updatedAt) kept << goal;
        }
        stores_.applyGoals(*pulled + kept);
        if (!kept.isEmpty()) markDirty("goals");
    } else if (key == "list") {
        auto pulled = ListState::fromJson(*parsed);
        if (!pulled) return;
        if (!creator) {
            for (ListItem& item : pulled->items) item = item.swapped();
        }
        // Only a removal deletes: an entry the row lacks may be one the other
        // side never had, or lost in a crash. A tick not yet uploaded stands.
        const ListState merged =
            ListState::merge(stores_.list(), *pulled, dirty().contains("list"));
        stores_.applyList(merged);
        // What the row lacks (an entry, a removal, a newer tick) goes up.
        if (!ListState::sameContent(merged, *pulled)) markDirty("list");
    } else if (key == "countdown") {
        const auto state = CountdownState::fromJson(*parsed);
        if (!state) return;
        if (stores_.applyCountdown(*state)) {
            if (const auto label = stores_.countdownLabel()) stores_.announce("📅 " + *label);
        }
    }
}
