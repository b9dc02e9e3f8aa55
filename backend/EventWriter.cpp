#include "EventWriter.h"

#include "Database.h"
#include "HttpRequest.h"

#include <QJsonArray>
#include <QMetaObject>

#include <time.h>

namespace {

qint64 threadTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

EventWriter::EventWriter(Database& db, Publish publish, Limits limits)
    : db_(db), publish_(std::move(publish)), limits_(limits) {}

EventWriter::EventWriter(Database& db, Publish publish)
    : EventWriter(db, std::move(publish), Limits()) {}

EventWriter::~EventWriter() {
    flush();
}

bool EventWriter::admits() const {
    return pending_.isEmpty() ||
           threadTimeNs() - collectingSinceNs_ <= qint64(limits_.maxWaitMs) * 1'000'000;
}

void EventWriter::add(Row row, Done done) {
    if (pending_.isEmpty()) collectingSinceNs_ = threadTimeNs();
    pending_.append({std::move(row), std::move(done)});
    if (pending_.size() >= limits_.maxGroup) return flush();
    if (scheduled_) return;
    scheduled_ = true;
    // Queued behind the sockets that are ready now, so their inserts join.
    QMetaObject::invokeMethod(this, &EventWriter::flush, Qt::QueuedConnection);
}

std::optional<qint64> EventWriter::insert(const Row& row) {
    qint64 id = 0;
    if (!db_.exec("INSERT INTO events (couple_id, sender, kind, payload, photo_path, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {row.coupleId, row.sender, row.kind, row.payload, row.photoPath, row.createdAt},
                  &id)) {
        return std::nullopt;
    }
    return id;
}

void EventWriter::flush() {
    scheduled_ = false;
    if (pending_.isEmpty()) return;
    const QList<Pending> group = std::move(pending_);
    pending_.clear();

    QList<std::optional<qint64>> ids;
    ids.reserve(group.size());
    {
        Transaction tx(db_);
        bool stored = tx.started();
        for (const Pending& p : group) {
            if (!stored) break;
            ids.append(insert(p.row));
            stored = ids.last().has_value();
        }
        if (!stored || !tx.commit()) ids.clear();
    }
    if (ids.isEmpty()) {
        // One bad row must not cost the others theirs: each goes alone.
        for (const Pending& p : group) {
            Transaction tx(db_);
            std::optional<qint64> id = tx.started() ? insert(p.row) : std::nullopt;
            if (!id || !tx.commit()) id.reset();
            ids.append(id);
        }
    }

    for (qsizetype i = 0; i < group.size(); ++i) {
        const Row& row = group.at(i).row;
        if (!ids.at(i)) {
            if (group.at(i).done) group.at(i).done(std::nullopt);
            continue;
        }
        const QByteArray text = record(*ids.at(i), row);
        if (publish_) publish_(row.coupleId, text, row.createdAt);
        if (group.at(i).done) group.at(i).done(text);
    }
}

QByteArray EventWriter::record(qint64 id, const Row& row) {
    // The payload was written as JSON text by the caller; an empty one reads
    // as an empty object.
    const QByteArray payload = row.payload.isEmpty() ? QByteArray("{}") : row.payload.toUtf8();
    const QByteArray photo =
        row.photoPath.isNull() ? QByteArray("null") : jsonString(row.photoPath.toString());
    return "{\"couple_id\":" + jsonString(row.coupleId) +
           ",\"created_at\":" + jsonString(row.createdAt) + ",\"id\":" + QByteArray::number(id) +
           ",\"kind\":" + jsonString(row.kind) + ",\"payload\":" + payload +
           ",\"photo_path\":" + photo + ",\"sender\":" + jsonString(row.sender) + '}';
}

HttpReply EventWriter::busy() {
    HttpReply reply =
        HttpReply::error(503, QStringLiteral("The server is busy; try again shortly"));
    reply.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
    return reply;
}
