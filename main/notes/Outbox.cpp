/*
 * Keeps the sent history in memory and writes the whole list to the settings after each change.
 * Recording, reacting and clearing all follow one order: change the list, save, then emit
 * itemsChanged, so a listener finds the new list already handed to the settings.
 */
#include "notes/Outbox.h"

#include "cloud/CoupleCloud.h"
#include "platform/RunLoop.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QJsonArray>

Outbox& Outbox::shared() {
    return Services::get<Outbox>();
}

Outbox::Outbox() : key_(Storage::key("outbox")) {
    auto stored = Json::parse(Settings::bytes(key_));
    // With nothing stored, or something other than an array, the history starts empty.
    if (!stored || !stored->isArray()) return;
    // An element this build cannot read (damaged, or a kind from a newer
    // build) is left out; the rest of the history stays.
    for (const QJsonValue& v : stored->toArray()) {
        if (auto item = OutItem::fromJson(v)) items_.append(*item);
    }
}

OutItem Outbox::record(OutItem item) {
    if (item.text) {
        item.text = item.text->trimmed();
        if (item.text->isEmpty()) item.text.reset();
    }
    if (item.strokes && item.strokes->isEmpty()) item.strokes.reset();
    item.id = Json::newUuid();
    item.date = RunLoop::now();
    items_.prepend(std::move(item));
    while (items_.size() > kMaxItems) items_.removeLast();
    save();
    // Copied before the signal, because a listener may change the list, and after a clear() there
    // would be no first item to answer with.
    const OutItem recorded = items_.first();
    emit itemsChanged();
    return recorded;
}

SendOutcome Outbox::send(CoupleCloud& cloud, OutItem item) {
    // Saved first: a send the cloud client drops still leaves the item here.
    const OutItem recorded = record(std::move(item));
    // Built from the recorded item, so the client gets the trimmed text and no empty stroke list.
    if (const std::optional<CloudPayload> payload = recorded.payload()) {
        return cloud.send(recorded.kind, *payload);
    }
    return cloud.sendOutcome();
}

void Outbox::react(const QUuid& id, const QString& reaction) {
    for (OutItem& item : items_) {
        if (item.id != id) continue;
        // A later reaction replaces the earlier one.
        item.reaction = reaction;
        save();
        emit itemsChanged();
        return;
    }
}

void Outbox::clear() {
    items_.clear();
    save();
    emit itemsChanged();
}

int Outbox::waiting() const {
    return int(std::count_if(items_.begin(), items_.end(), [](const OutItem& item) {
        return item.canReact() && !item.reaction;
    }));
}

void Outbox::save() {
    QJsonArray array;
    for (const OutItem& item : items_) array.append(item.toJson());
    Settings::set(key_, Json::serialize(array));
}
