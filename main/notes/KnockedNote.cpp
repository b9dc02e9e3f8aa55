/*
 * Keeps a note on disk until it has become a stored letter, so that a crash in between does not
 * lose it. kept() writes the copy and returns the callback that stores and shows the letter;
 * restoreKept() does the same for copies left from an earlier run. Both go through handOffAs(),
 * where a shared id stops a note from being stored twice. A copy is removed only after the store
 * reports a successful write.
 */
#include "notes/KnockedNote.h"

#include "notes/CardOpening.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/OnDisk.h"
#include "platform/RunLoop.h"
#include "platform/Storage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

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
        // Content that is not a JSON array is set aside before the empty list is returned, because
        // the next writeKept() uses or removes this same path.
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

void forget(const QStringList& keys) {
    QJsonArray notes = readKept();
    const qsizetype before = notes.size();
    // Goes backwards, since removeAt() shifts the later entries down and a forward loop would skip
    // one.
    for (qsizetype i = notes.size() - 1; i >= 0; --i) {
        if (keys.contains(notes[i].toObject().value("id").toString())) notes.removeAt(i);
    }
    if (notes.size() != before) writeKept(notes);
}

// The kept copies go only once the letters they became are on the disk; a
// store the disk refused leaves them for the next launch.
void forgetOnceStored(const QStringList& keys) {
    DataFile::whenWritten({ReminderStore::shared().filePath()}, [keys](bool stored) {
        if (stored) forget(keys);
    });
}

}  // namespace

void handOffAs(const QUuid& id, const QString& note, const QDateTime& heldSince,
               std::optional<QPointF> openedFrom) {
    // Handed off before (a kept note whose scene also played): stored and shown once.
    if (ReminderStore::shared().reminder(id)) return;
    Reminder reminder{
        .kind = Reminder::Kind::partner, .text = note, .due = heldSince, .delivered = true};
    // Set before add(), because the check above and holds() look the letter up by this id.
    reminder.id = id;
    ReminderStore::shared().add(reminder);
    if (openedFrom)
        CardOpening::present(reminder, *openedFrom, true);
    else
        SealedTray::shared().add(reminder);
}

void handOff(const QString& note, const QDateTime& heldSince, std::optional<QPointF> openedFrom) {
    handOffAs(Json::newUuid(), note, heldSince, openedFrom);
}

// Looks in both places: a note sits in the kept file until it is handed off, and in the store
// afterwards.
bool holds(const QUuid& entry) {
    if (ReminderStore::shared().reminder(entry)) return true;
    const QString key = Json::uuidText(entry);
    const QJsonArray notes = readKept();
    return std::any_of(notes.begin(), notes.end(), [&](const QJsonValue& v) {
        return v.toObject().value("id").toString() == key;
    });
}

KnockScene::HandOff kept(const QString& note, std::optional<QUuid> entry) {
    // Without an entry each call gets a fresh id, so the same text kept twice makes two letters.
    const QUuid id = entry.value_or(Json::newUuid());
    const QString key = Json::uuidText(id);
    QJsonArray notes = readKept();
    const bool known = std::any_of(notes.begin(), notes.end(), [&](const QJsonValue& v) {
        return v.toObject().value("id").toString() == key;
    });
    // A known entry keeps its first text and time; only the callback is made anew.
    if (!known) {
        notes.append(
            QJsonObject{{"id", key}, {"text", note}, {"at", Json::fromDate(RunLoop::now())}});
        writeKept(notes);
    }
    // Captures copies, so it can run long after kept() has returned. If it is never called, the
    // copy stays for restoreKept().
    return [key, id](const QString& text, const QDateTime& heldSince,
                     std::optional<QPointF> openedFrom) {
        // Stored before the kept copy goes: a crash between the two finds
        // the letter under the same id and keeps it once.
        handOffAs(id, text, heldSince, openedFrom);
        forgetOnceStored({key});
    };
}

void restoreKept() {
    const QJsonArray notes = readKept();
    if (notes.isEmpty()) return;
    QStringList keys;
    for (const QJsonValue& v : notes) {
        const QJsonObject o = v.toObject();
        // Noted before the blank check, so that an entry without text is also cleared from the
        // file though no letter comes of it.
        keys << o.value("id").toString();
        const QString text = o.value("text").toString().trimmed();
        if (text.isEmpty()) continue;
        const QDateTime at = Json::toDate(o.value("at")).value_or(RunLoop::now());
        // Passing no opening point sends a restored letter to the tray instead of opening its
        // card.
        handOffAs(Json::uuid(o.value("id")).value_or(Json::newUuid()), text, at, std::nullopt);
    }
    forgetOnceStored(keys);
}

}  // namespace KnockedNote
