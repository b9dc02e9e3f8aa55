// Send queue and event delivery: the persisted queue, the uploads and rows
// that deliver it, catch-up by id and the attachments of received events.
#include "cloud/CoupleCloud.h"

#include "platform/Json.h"
#include "platform/Settings.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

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

QJsonObject CoupleCloud::Pending::toJson() const {
    QJsonObject o{{"id", Json::uuidText(id)},
                  {"kind", kind},
                  {"payload", payload.toJson()},
                  {"created", Json::fromDate(created)}};
    if (photo) o["photo"] = QString::fromLatin1(photo->toBase64());
    if (audio) o["audio"] = QString::fromLatin1(audio->toBase64());
    if (attempted) o["attempted"] = true;
    return o;
}

std::optional<CoupleCloud::Pending> CoupleCloud::Pending::fromJson(const QJsonValue& value) {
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

void CoupleCloud::loadQueue() {
    QFile file(profile_.file("send-queue"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const auto value = Json::parse(file.readAll());
    if (!value || !value->isArray()) return;
    QList<Pending> loaded;
    for (const QJsonValue& v : value->toArray()) {
        auto entry = Pending::fromJson(v);
        if (!entry) return;  // the file counts only as a whole
        loaded.append(*entry);
    }
    const QDateTime oldest = RunLoop::now().addMSecs(-qint64(kQueueLifetimeSeconds * 1000));
    queue_.clear();
    for (const Pending& entry : loaded) {
        if (entry.created > oldest) queue_.append(entry);
    }
}

void CoupleCloud::saveQueue() {
    // Every change rewrites the whole file; entries keep their encoded form,
    // so a long queue costs a copy per entry rather than a new encoding.
    QHash<QUuid, std::pair<bool, QByteArray>> encoded;
    QByteArray text = "[";
    for (const Pending& entry : queue_) {
        auto cached = encodedQueue_.constFind(entry.id);
        const QByteArray& one =
            cached != encodedQueue_.constEnd() && cached->first == entry.attempted
                ? cached->second
                : Json::serialize(entry.toJson());
        if (text.size() > 1) text += ',';
        text += one;
        encoded.insert(entry.id, {entry.attempted, one});
    }
    text += ']';
    encodedQueue_ = std::move(encoded);
    // Photos and recordings wait in here: owner-only like the session.
    SessionStore::writePrivately(profile_.file("send-queue"), text);
}

bool CoupleCloud::canSend() const {
    return isPaired() || (status_.value == Status::Case::offline && pairedKnown());
}

void CoupleCloud::send(const QString& kind, const CloudPayload& payload,
                       std::optional<QByteArray> photo, std::optional<QByteArray> audio) {
    if (!canSend()) return;
    queue_.append(Pending{.id = Json::newUuid(),
                          .kind = kind,
                          .payload = payload,
                          .photo = std::move(photo),
                          .audio = std::move(audio),
                          .created = RunLoop::now()});
    saveQueue();
    flush();
}

void CoupleCloud::removeFromQueue(const QUuid& id) {
    // The pair may have ended meanwhile and the queue been refilled: the
    // delivered entry is found by its id, or is already gone.
    const qsizetype removed = queue_.removeIf([&](const Pending& p) { return p.id == id; });
    if (removed > 0) saveQueue();
}

Task<void> CoupleCloud::flush() {
    if (!isPaired() || flushing_ || queue_.isEmpty() || !coupleID_ || !session_) co_return;
    const QString couple = *coupleID_;
    const QString me = session_->userID;
    flushing_ = true;
    // A run belongs to one pair and one account; when either changes under
    // it, the next trigger starts afresh.
    while (!queue_.isEmpty() && isPaired() && coupleID_ == couple && myID() == me) {
        const Pending entry = queue_.first();
        const auto delivered = co_await deliver(entry, couple, me);
        if (delivered) {
            CloudTest::log("CLOUD SENT " + entry.kind);
            removeFromQueue(entry.id);
            continue;
        }
        const CloudError& error = delivered.error();
        if (error.refusedForGood()) {
            // Resending cannot change the answer; keeping it would hold back
            // every later moment for good.
            CloudTest::log("CLOUD dropped: " + entry.kind + " " + error.description());
            removeFromQueue(entry.id);
            continue;
        }
        CloudTest::log("CLOUD queued (will retry): " + entry.kind + " " + error.description());
        saveQueue();  // keeps the mark of an attempted insert
        co_await verifyMembership();
        break;
    }
    flushing_ = false;
}

Task<CloudResult<bool>> CoupleCloud::alreadyDelivered(QUuid entry, QString couple, QString me) {
    // Entries go out one after the other, so a row of an earlier attempt can
    // only be this user's newest.
    const auto rows = co_await jsonRows(
        "GET", "/rest/v1/events?couple_id=eq." + percentEncoded(couple) + "&sender=eq." +
                   percentEncoded(me) + "&select=id,payload&order=id.desc&limit=1");
    if (!rows) co_return rows.error();
    if (rows->isEmpty()) co_return false;
    const QJsonValue qid = rows->first().value("payload").toObject().value(kEntryMember);
    co_return qid.isString() && qid.toString() == Json::uuidText(entry);
}

Task<CloudResult<void>> CoupleCloud::deliver(Pending entry, QString couple, QString me) {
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
        const auto uploaded = co_await request(upload);
        if (!uploaded) co_return uploaded.error();
    }

    // From here the row may exist without our hearing of it. The mark is
    // written with the next save (after a failure at the latest); should the
    // program end first, the partner still drops the second row by its entry id.
    for (Pending& queued : queue_) {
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
    const auto inserted = co_await request(insert);
    if (!inserted) co_return inserted.error();
    co_return {};
}

Task<void> CoupleCloud::catchUp() {
    if (!isPaired() || !coupleID_) co_return;
    // Only a catch-up that starts after the join was acknowledged covers
    // every row the subscription did not.
    const int after = live_ ? joins_ : -1;
    const auto rows =
        co_await jsonRows("GET", "/rest/v1/events?couple_id=eq." + percentEncoded(*coupleID_) +
                                     "&id=gt." + QString::number(lastEventID()) +
                                     "&order=id.asc&select=id,sender,kind,payload,photo_path");
    if (!rows) co_return;
    for (const QJsonObject& row : *rows) handle(row);
    if (after >= 0 && live_ && after == joins_) caughtUpAfterJoin();
}

Task<void> CoupleCloud::skipHistory() {
    if (!coupleID_) co_return;
    const auto rows =
        co_await jsonRows("GET", "/rest/v1/events?couple_id=eq." + percentEncoded(*coupleID_) +
                                     "&select=id&order=id.desc&limit=1");
    if (!rows || rows->isEmpty()) co_return;
    const QJsonValue id = rows->first().value("id");
    if (id.isDouble() && id.toDouble() == double(id.toInteger())) setLastEventID(id.toInteger());
}

bool CoupleCloud::ownAttachment(const QString& path) const {
    // Only what our own pair's sender stores: "<pair id>/<UUID>.jpg|.m4a".
    // Anything else in a received row is not fetched, and never deleted.
    static const QRegularExpression form(
        R"(^([^/]+)/[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\.(jpg|m4a)$)");
    const auto match = form.match(path);
    return coupleID_ && match.hasMatch() && match.captured(1) == *coupleID_;
}

Task<std::optional<QByteArray>> CoupleCloud::takePhoto(QString path) {
    if (!ownAttachment(path)) co_return std::nullopt;
    const QString couple = path.section('/', 0, 0), name = path.section('/', 1);
    const CloudRequest download{.path = "/storage/v1/object/authenticated/surprises/" +
                                        percentEncoded(couple) + "/" + percentEncoded(name)};
    const auto data = co_await request(download);
    if (!data) co_return std::nullopt;
    const CloudRequest remove{.method = "DELETE",
                              .path = "/storage/v1/object/surprises",
                              .body = QJsonObject{{"prefixes", QJsonArray{path}}}};
    co_await request(remove);
    co_return *data;
}
