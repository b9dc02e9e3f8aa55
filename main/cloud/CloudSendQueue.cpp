#include "cloud/CloudSendQueue.h"

#include "cloud/CoupleCloud.h"
#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Settings.h"

#include <QHash>
#include <QJsonArray>

#include <algorithm>

namespace {

constexpr double kQueueLifetimeSeconds = 604800;  // seven days

std::optional<QByteArray> base64(const QJsonValue& v, bool* ok) {
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) {
        *ok = false;
        return std::nullopt;
    }
    return QByteArray::fromBase64(v.toString().toLatin1());
}

}  // namespace

QJsonObject CloudSendQueue::Pending::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)},
                  {"kind", kind},
                  {"payload", payload.toJson()},
                  {"created", Json::fromDate(created)}};
    if (photo) o["photo"] = QString::fromLatin1(photo->toBase64());
    if (audio) o["audio"] = QString::fromLatin1(audio->toBase64());
    if (attempted) o["attempted"] = true;
    return o;
}

std::optional<CloudSendQueue::Pending> CloudSendQueue::Pending::fromJson(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    const auto id = Json::uuid(o.value("id"));
    const auto payload = CloudPayload::fromJson(o.value("payload"));
    const auto created = Json::toDate(o.value("created"));
    if (!value.isObject() || !id || !o.value("kind").isString() || !payload || !created)
        return std::nullopt;
    bool ok = true;
    Pending p{.id = *id,
              .kind = o.value("kind").toString(),
              .payload = *payload,
              .photo = base64(o.value("photo"), &ok),
              .audio = base64(o.value("audio"), &ok),
              .created = *created,
              .attempted = o.value("attempted").toBool()};
    if (!ok) return std::nullopt;
    return p;
}

CloudSendQueue::CloudSendQueue(CoupleCloud& cloud, CloudProfile profile)
    : cloud_(cloud), profile_(std::move(profile)) {}

QString CloudSendQueue::path() const {
    return profile_.file("send-queue");
}

namespace {

// The entries a file holds that read; `whole` tells whether all of them did.
QList<CloudSendQueue::Pending> readEntries(const QByteArray& text, bool* whole) {
    QList<CloudSendQueue::Pending> entries;
    const auto value = Json::parse(text);
    *whole = value && value->isArray();
    if (!*whole) return entries;
    for (const QJsonValue& v : value->toArray()) {
        if (auto entry = CloudSendQueue::Pending::fromJson(v)) {
            entries.append(*entry);
        } else {
            *whole = false;
        }
    }
    return entries;
}

}  // namespace

void CloudSendQueue::load() {
    const auto found = DataFile::read(path());
    if (!found) return;
    bool whole = true;
    QList<Pending> loaded = readEntries(*found, &whole);
    if (!whole) {
        // The damaged file is kept aside; what it still holds goes out, and
        // so does what only the previous copy holds. Those were perhaps
        // delivered meanwhile: each is checked before it is sent again.
        const auto previous = DataFile::readRecovering(path(), [](const QByteArray& text) {
            bool readable = true;
            readEntries(text, &readable);
            return readable;
        });
        if (previous) {
            bool readable = true;
            for (Pending entry : readEntries(*previous, &readable)) {
                const bool known = std::any_of(loaded.begin(), loaded.end(),
                                               [&](const Pending& p) { return p.id == entry.id; });
                if (known) continue;
                entry.attempted = true;
                loaded.append(entry);
            }
            std::stable_sort(loaded.begin(), loaded.end(), [](const Pending& a, const Pending& b) {
                return a.created < b.created;
            });
        }
    }
    const QDateTime oldest = RunLoop::now().addMSecs(-qint64(kQueueLifetimeSeconds * 1000));
    entries_.clear();
    for (const Pending& entry : loaded) {
        if (entry.created > oldest) entries_.append(entry);
    }
    if (!whole) save();
}

bool CloudSendQueue::save() {
    // Every change rewrites the whole file; entries keep their encoded form,
    // so a long queue costs a copy per entry rather than a new encoding.
    QHash<QUuid, std::pair<bool, QByteArray>> encoded;
    QByteArray text = "[";
    for (const Pending& entry : entries_) {
        auto cached = encoded_.constFind(entry.id);
        const QByteArray& one = cached != encoded_.constEnd() && cached->first == entry.attempted
                                    ? cached->second
                                    : Json::serialize(entry.toJson());
        if (text.size() > 1) text += ',';
        text += one;
        encoded.insert(entry.id, {entry.attempted, one});
    }
    text += ']';
    encoded_ = std::move(encoded);
    // Photos and recordings wait in here: owner-only like the session.
    unsaved_ = !DataFile::write(path(), text);
    if (unsaved_) CloudTest::log("CLOUD queue not saved");
    return !unsaved_;
}

void CloudSendQueue::remove(const QUuid& id) {
    // The pair may have ended meanwhile and the queue been refilled: the
    // delivered entry is found by its id, or is already gone.
    const qsizetype removed = entries_.removeIf([&](const Pending& p) { return p.id == id; });
    if (removed > 0) save();
}

Task<void> CloudSendQueue::flush() {
    // Written again before anything goes: an entry the disk refused earlier
    // is on it before the partner can have it.
    if (unsaved_ && !flushing_) save();
    if (!cloud_.isPaired() || flushing_ || entries_.isEmpty() || !cloud_.coupleID() ||
        !cloud_.session())
        co_return;
    const QString couple = *cloud_.coupleID();
    const QString me = cloud_.session()->userID;
    flushing_ = true;
    // A run belongs to one pair and one account; when either changes under
    // it, the next trigger starts afresh.
    while (!entries_.isEmpty() && cloud_.isPaired() && cloud_.coupleID() == couple &&
           cloud_.myID() == me) {
        const Pending entry = entries_.first();
        const auto delivered = co_await deliver(entry, couple, me);
        if (delivered) {
            CloudTest::log("CLOUD SENT " + entry.kind);
            remove(entry.id);
            continue;
        }
        const CloudError& error = delivered.error();
        if (error.refusedForGood()) {
            // Resending cannot change the answer; keeping it would hold back
            // every later moment for good.
            CloudTest::log("CLOUD dropped: " + entry.kind + " " + error.text());
            remove(entry.id);
            continue;
        }
        CloudTest::log("CLOUD queued (will retry): " + entry.kind + " " + error.text());
        save();  // keeps the mark of an attempted insert
        co_await cloud_.verifyMembership();
        break;
    }
    flushing_ = false;
}

Task<CloudResult<bool>> CloudSendQueue::alreadyDelivered(QUuid entry, QString couple, QString me) {
    // Entries go out one after the other, so a row of an earlier attempt can
    // only be this user's newest.
    const auto rows = co_await cloud_.jsonRows(
        "GET", "/rest/v1/events?couple_id=eq." + percentEncoded(couple) + "&sender=eq." +
                   percentEncoded(me) + "&select=id,payload&order=id.desc&limit=1");
    if (!rows) co_return rows.error();
    if (rows->isEmpty()) co_return false;
    const QJsonValue qid = rows->first().value("payload").toObject().value(kEntryMember);
    co_return qid.isString() && qid.toString() == Json::uuidText(entry);
}

Task<CloudResult<void>> CloudSendQueue::deliver(Pending entry, QString couple, QString me) {
    const QString id = Json::uuidText(entry.id);
    if (entry.attempted) {
        // Checked before the upload: a photo the partner already took must
        // not be stored again.
        const auto found = co_await alreadyDelivered(entry.id, couple, me);
        if (!found) co_return found.error();
        if (*found) co_return {};
    }

    std::optional<QString> attachment;
    if (entry.photo || entry.audio) {
        const QString extension = entry.photo ? ".jpg" : ".m4a";
        attachment = couple + "/" + id + extension;
        const CloudRequest upload{.method = "POST",
                                  .path = "/storage/v1/object/surprises/" + percentEncoded(couple) +
                                          "/" + percentEncoded(id) + extension,
                                  .raw = entry.photo ? *entry.photo : *entry.audio,
                                  .contentType = entry.photo ? "image/jpeg" : "audio/mp4",
                                  .headers = {{"x-upsert", "true"}}};
        const auto uploaded = co_await cloud_.request(upload);
        if (!uploaded) co_return uploaded.error();
    }

    // From here the row may exist without our hearing of it. The mark is
    // written with the next save (after a failure at the latest); should the
    // program end first, the partner still drops the second row by its entry id.
    for (Pending& queued : entries_) {
        if (queued.id == entry.id) queued.attempted = true;
    }
    QJsonObject payload = entry.payload.toJson();
    payload[kEntryMember] = id;
    QJsonObject row{
        {"couple_id", couple}, {"sender", me}, {"kind", entry.kind}, {"payload", payload}};
    if (attachment) row["photo_path"] = *attachment;
    const CloudRequest insert{.method = "POST",
                              .path = "/rest/v1/events",
                              .raw = Json::serialize(row),
                              .contentType = "application/json",
                              .headers = {{"Prefer", "return=minimal"}}};
    const auto inserted = co_await cloud_.request(insert);
    if (!inserted) co_return inserted.error();
    co_return {};
}

bool CloudSendQueue::append(Pending entry) {
    entries_.append(std::move(entry));
    return save();
}

void CloudSendQueue::clear() {
    entries_.clear();
    save();
}
