#include "keepsakes/KeepsakeKinds.h"

#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "notes/ReminderStore.h"
#include "notes/SharedList.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"

#include <QHash>
#include <QSet>
#include <QUuid>

namespace {

// The shared-state keys a "sync" may name; any other text is not ours to fetch.
const QSet<QString>& syncKeys() {
    static const QSet<QString> keys{"games", "goals", "list", "countdown"};
    return keys;
}

// A list entry is stored at once; its notice waits for the rest of its run,
// which finds it by the id it was stored under.
std::optional<CloudEvent> storeListEntry(const CloudEvent& event) {
    if (!event.payload.text) return std::nullopt;
    CloudEvent entry = event;
    QUuid id = entry.payload.ref ? QUuid::fromString(*entry.payload.ref) : QUuid();
    if (id.isNull()) id = Json::newUuid();
    entry.payload.ref = Json::uuidText(id);
    SharedList::shared().insertRemote(id, *entry.payload.text);
    return entry;
}

// Each entry of a run gets a notice of its own that names its list item, so
// "Aldım" on any of them ticks exactly that entry; the hourly delivery limit
// bounds how many of them show at once.
void fileListReminders(const QList<CloudEvent>& run) {
    QList<QUuid> order;
    QSet<QUuid> wanted;
    for (const CloudEvent& event : run) {
        const QUuid id = QUuid::fromString(event.payload.ref.value_or(QString()));
        if (id.isNull() || wanted.contains(id)) continue;
        wanted.insert(id);
        order.append(id);
    }
    // The entries as the list holds them now: one pass, none already removed.
    QHash<QUuid, ListItem> held;
    for (const ListItem& item : SharedList::shared().items()) {
        if (wanted.contains(item.id) && !held.contains(item.id)) held.insert(item.id, item);
    }
    ReminderStore& store = ReminderStore::shared();
    for (const QUuid& id : order) {
        const auto item = held.constFind(id);
        if (item == held.constEnd()) continue;
        store.add(Reminder{.kind = Reminder::Kind::list,
                           .text = item->text,
                           .due = RunLoop::now(),
                           .listItemID = item->id});
    }
}

}  // namespace

void registerKeepsakeKinds(KindReceivers& receivers) {
    receivers[EventKind::list] = {.arrive = storeListEntry, .playRun = fileListReminders};
    receivers[EventKind::sync] = {.play = [](const CloudEvent& event) {
        const CloudPayload& p = event.payload;
        if (!p.text || !syncKeys().contains(*p.text)) return;
        CloudSync::shared().pull(*p.text);
    }};
}

namespace KeepsakeKinds {

SendOutcome sendListEntry(CoupleCloud& cloud, const ListItem& item) {
    return cloud.send(EventKind::list,
                      CloudPayload{.text = item.text, .ref = Json::uuidText(item.id)});
}

}  // namespace KeepsakeKinds
