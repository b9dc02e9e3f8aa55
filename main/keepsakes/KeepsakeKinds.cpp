#include "keepsakes/KeepsakeKinds.h"

#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "cloud/SharedList.h"
#include "notes/ReminderStore.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"

#include <QSet>
#include <QStringList>
#include <QUuid>

#include <algorithm>

namespace {

// A card for several list entries names the first few and counts the rest.
constexpr qsizetype kListCardLines = 5;

// The shared-state keys a "sync" may name; any other text is not ours to fetch.
const QSet<QString>& syncKeys() {
    static const QSet<QString> keys{"games", "goals", "list", "countdown"};
    return keys;
}

// A list entry is stored at once; only its card waits for the rest of its
// run, which finds it by the id it was stored under.
std::optional<CloudEvent> storeListEntry(const CloudEvent& event) {
    if (!event.payload.text) return std::nullopt;
    CloudEvent entry = event;
    QUuid id = entry.payload.ref ? QUuid::fromString(*entry.payload.ref) : QUuid();
    if (id.isNull()) id = Json::newUuid();
    entry.payload.ref = Json::uuidText(id);
    SharedList::shared().insertRemote(id, *entry.payload.text);
    return entry;
}

// One card for each run of the partner's list entries.
void showListCard(const QList<CloudEvent>& run) {
    // The entries as the list holds them now: each once, none already removed.
    QList<ListItem> entries;
    for (const CloudEvent& event : run) {
        const QUuid id = QUuid::fromString(event.payload.ref.value_or(QString()));
        for (const ListItem& item : SharedList::shared().items()) {
            if (item.id == id && !entries.contains(item)) entries.append(item);
        }
    }
    if (entries.isEmpty()) return;
    Reminder card{.kind = Reminder::Kind::list, .due = RunLoop::now()};
    if (entries.size() == 1) {
        card.text = entries.first().text;
        card.listItemID = entries.first().id;
    } else {
        QStringList lines;
        for (const ListItem& item :
             entries.first(std::min<qsizetype>(entries.size(), kListCardLines)))
            lines << item.text;
        if (entries.size() > kListCardLines)
            lines << "+" + QString::number(entries.size() - kListCardLines);
        card.text = lines.join('\n');
    }
    ReminderStore::shared().add(card);
}

}  // namespace

void registerKeepsakeKinds(KindReceivers& receivers) {
    receivers.add(EventKind::list,
                  KindReceivers::Receiver{.arrive = storeListEntry, .playRun = showListCard});
    receivers.add(EventKind::sync, [](const CloudEvent& event) {
        const CloudPayload& p = event.payload;
        if (!p.text || !syncKeys().contains(*p.text)) return;
        CloudSync::shared().pull(*p.text);
    });
}

namespace KeepsakeKinds {

SendOutcome sendListEntry(CoupleCloud& cloud, const ListItem& item) {
    return cloud.send(EventKinds::wire(EventKind::list),
                      CloudPayload{.text = item.text, .ref = Json::uuidText(item.id)});
}

}  // namespace KeepsakeKinds
