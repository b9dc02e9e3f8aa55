/*
 * Carries changes of the shared states to and from the backend. A local change is marked in a
 * stored list and uploaded after a short pause; the mark goes away only once its upload has
 * succeeded, so a value that failed is sent by a later round. A pull merges the fetched row into
 * its state and marks the key again when the merge asks for it. Both directions need
 * cloud_.isCreator() to be known, since values travel in the creator's point of view.
 */
#include "cloud/CloudSync.h"

#include "cloud/CoupleCloud.h"
#include "cloud/SharedStates.h"
#include "platform/EventKind.h"
#include "platform/Json.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace {

constexpr double kDebounceSeconds = 1;

}  // namespace

CloudSync& CloudSync::shared() {
    return Services::get<CloudSync>();
}

CloudSync::CloudSync(CoupleCloud& cloud, SharedStates& states, QObject* parent)
    : QObject(parent), cloud_(cloud), states_(states), dirtyKey_(cloud.profile().key("syncDirty")) {
    connect(&states, &SharedStates::localChange, this, &CloudSync::push);
}

// Entries that are not strings and repeats are dropped, and a list that does not parse counts as
// empty.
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
    // While a pulled row is being merged applying_ is set, so a localChange fired by the merge is
    // not taken for a change made here.
    if (applying_ || !cloud_.isPaired() || !states_.find(key)) return;
    markDirty(key);
    QPointer<CloudSync> self(this);
    debounce_.startOnce(kDebounceSeconds, [self] {
        if (self) self->uploadDirty();
    });
}

std::optional<QByteArray> CloudSync::encode(const QString& key) const {
    const std::optional<bool> creator = cloud_.isCreator();
    const SharedState* state = states_.find(key);
    if (!creator || !state) return std::nullopt;
    if (state->row) return state->row(*creator);
    return Json::serialize(state->encode(*creator));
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
        // The first failure ends the round: this key and those after it keep their marks.
        if (!written) {
            CloudTest::log("SYNC upload failed: " + key + " " + written.error().text());
            co_return;
        }
        clearDirty(key);
        cloud_.send(EventKind::sync, CloudPayload{.text = key});
    }
}

Task<bool> CloudSync::pull(QString key) {
    if (!states_.find(key) || !cloud_.isCreator()) co_return false;
    QPointer<CloudSync> self(this);
    const auto row = co_await cloud_.getState(key);
    // The pair may have changed while the row was on its way, so the point of view is asked again
    // before merging.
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
    for (const QString& key : states_.keys()) {
        if (!self) co_return;
        // No row yet, or none that could be fetched: marking the key lets the closing upload send
        // the value held here.
        if (!co_await pull(key) && self) markDirty(key);
    }
    if (self) co_await uploadDirty();
}

void CloudSync::apply(const QString& key, const QByteArray& value, const QDateTime& updatedAt) {
    const SharedState* state = states_.find(key);
    const auto parsed = Json::parse(value);
    if (!state || !parsed) return;
    // dirty() is read before the merge can add a mark, so changedHere tells only of changes that
    // were still waiting for upload.
    const SharedState::Received received{.value = *parsed,
                                         .asCreator = cloud_.isCreator().value_or(false),
                                         .updatedAt = updatedAt,
                                         .changedHere = dirty().contains(key)};
    if (state->merge(received)) markDirty(key);
}
