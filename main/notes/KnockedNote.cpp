#include "notes/KnockedNote.h"

#include "notes/CardOpening.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Storage.h"

#include <QJsonArray>
#include <QJsonObject>

namespace KnockedNote {

namespace {

QString keptFile() {
    return Storage::file("knock-notes");
}

QJsonArray readKept() {
    const auto text = DataFile::read(keptFile());
    if (!text) return {};
    const auto json = Json::parse(*text);
    if (!json || !json->isArray()) {
        DataFile::keepAside(keptFile());
        return {};
    }
    return json->toArray();
}

void writeKept(const QJsonArray& notes) {
    if (notes.isEmpty())
        DataFile::remove(keptFile());
    else
        DataFile::write(keptFile(), Json::serialize(notes));
}

void forget(const QString& key) {
    QJsonArray notes = readKept();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        if (notes[i].toObject().value("id").toString() == key) {
            notes.removeAt(i);
            writeKept(notes);
            return;
        }
    }
}

}  // namespace

void handOff(const QString& note, const QDateTime& heldSince, std::optional<QPointF> openedFrom) {
    const Reminder reminder{
        .kind = Reminder::Kind::partner, .text = note, .due = heldSince, .delivered = true};
    ReminderStore::shared().add(reminder);
    if (openedFrom)
        CardOpening::present(reminder, *openedFrom, true);
    else
        SealedTray::shared().add(reminder);
}

KnockScene::HandOff kept(const QString& note) {
    const QString key = Json::uuidText(Json::newUuid());
    QJsonArray notes = readKept();
    notes.append(QJsonObject{{"id", key}, {"text", note}, {"at", Json::fromDate(RunLoop::now())}});
    writeKept(notes);
    return
        [key](const QString& text, const QDateTime& heldSince, std::optional<QPointF> openedFrom) {
            forget(key);
            handOff(text, heldSince, openedFrom);
        };
}

void restoreKept() {
    const QJsonArray notes = readKept();
    if (notes.isEmpty()) return;
    writeKept({});
    for (const QJsonValue& v : notes) {
        const QJsonObject o = v.toObject();
        const QString text = o.value("text").toString().trimmed();
        if (text.isEmpty()) continue;
        const QDateTime at = Json::toDate(o.value("at")).value_or(RunLoop::now());
        handOff(text, at, std::nullopt);
    }
}

}  // namespace KnockedNote
