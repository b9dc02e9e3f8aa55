#include "EventWriter.h"

#include "Database.h"
#include "HttpListener.h"
#include "HttpRequest.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>
#include <time.h>

namespace {

// Inserted only while the sender is a member of the pair.
const QString kInsert = QStringLiteral(
    "INSERT INTO events (couple_id, sender, kind, payload, photo_path, created_at) "
    "SELECT ?, ?, ?, ?, ?, ? "
    "WHERE EXISTS (SELECT 1 FROM members WHERE user_id = ? AND couple_id = ?)");

void logError(const QString& text) {
    QTextStream(stderr) << "DB error in the event writer: " << text << "\n";
}

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

qint64 threadTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

EventWriter::EventWriter(Database& db, Publish publish, Limits limits)
    : db_(db), publish_(std::move(publish)), limits_(limits) {
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("events"));
    thread_->start();
}

EventWriter::EventWriter(Database& db, Publish publish)
    : EventWriter(db, std::move(publish), Limits()) {}

EventWriter::~EventWriter() {
    flush();
    {
        QMutexLocker lock(&mutex_);
        stopping_ = true;
        wake_.wakeAll();
    }
    thread_->wait();  // the writer stores everything handed to it first
    deliver();
}

bool EventWriter::admits() const {
    if (lagging()) return false;
    return pending_.isEmpty() ||
           threadTimeNs() - collectingSinceNs_ <= qint64(limits_.maxWaitMs) * 1'000'000;
}

bool EventWriter::lagging() const {
    const qint64 since = oldestHandedNs_.load(std::memory_order_relaxed);
    return since != 0 && monotonicNs() - since > qint64(limits_.maxLagMs) * 1'000'000;
}

void EventWriter::add(Row row, Done done) {
    if (pending_.isEmpty()) collectingSinceNs_ = threadTimeNs();
    pending_.append({std::move(row), std::move(done), {}});
    if (pending_.size() >= limits_.maxGroup) return flush();
    if (scheduled_) return;
    scheduled_ = true;
    // Queued behind the sockets that are ready now, so their inserts join.
    QMetaObject::invokeMethod(this, &EventWriter::flush, Qt::QueuedConnection);
}

void EventWriter::flush() {
    scheduled_ = false;
    if (pending_.isEmpty()) return;
    {
        QMutexLocker lock(&mutex_);
        // While the writer commits, what it is handed meanwhile waits and
        // becomes its next group.
        if (handed_.isEmpty()) {
            handed_.swap(pending_);
            handedSinceNs_ = monotonicNs();
            if (oldestHandedNs_.load(std::memory_order_relaxed) == 0)
                oldestHandedNs_.store(handedSinceNs_, std::memory_order_relaxed);
        } else
            handed_.append(std::move(pending_));
        wake_.wakeOne();
    }
    pending_.clear();
}

// Prepared once for the writer's connection: preparing even BEGIN and
// COMMIT again for every group cost as much as its rows. They run on the
// connection's own SQLite handle: binding through QSqlQuery cost more than
// the insert itself.
struct EventWriter::Statements {
    sqlite3* db = nullptr;
    sqlite3_stmt *insert = nullptr, *begin = nullptr, *commit = nullptr, *rollback = nullptr;
    int logFrames = -1;  // in the log after the last commit

    bool prepare(sqlite3* handle) {
        db = handle;
        if (db) {
            sqlite3_wal_hook(
                db,
                [](void* frames, sqlite3*, const char*, int count) {
                    *static_cast<int*>(frames) = count;
                    return SQLITE_OK;
                },
                &logFrames);
        }
        const auto one = [this](const QByteArray& sql, sqlite3_stmt** statement) {
            return sqlite3_prepare_v3(db, sql.constData(), int(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, statement, nullptr) == SQLITE_OK;
        };
        return db && one(kInsert.toUtf8(), &insert) && one("BEGIN IMMEDIATE", &begin) &&
               one("COMMIT", &commit) && one("ROLLBACK", &rollback);
    }
    ~Statements() {
        for (sqlite3_stmt* statement : {insert, begin, commit, rollback})
            sqlite3_finalize(statement);
    }
    QString error() const {
        return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no SQLite handle");
    }
};

void EventWriter::run() {
    const QString name =
        QStringLiteral("events-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase("QSQLITE", name);
        connection.setDatabaseName(db_.file());
        QString error;
        const bool open = connection.open() && db_.configure(connection, &error);
        // Gone before the connection closes.
        std::optional<Statements> statements;
        statements.emplace();
        const bool ready = open && statements->prepare(Database::handle(connection));
        if (!ready) {
            // Every row handed over is answered as failed.
            logError(open ? statements->error() : error + connection.lastError().text());
        }
        QMutexLocker lock(&mutex_);
        QDeadlineTimer nextCommit;  // expired: the first group goes at once
        while (true) {
            while (handed_.isEmpty() && !stopping_) wake_.wait(&mutex_);
            if (handed_.isEmpty()) break;
            // Commits back to back would each hold a row or two, and each
            // rewrites its pages into the log: a short gap lets the rows
            // that arrive meanwhile share one.
            while (!stopping_ && !nextCommit.hasExpired()) wake_.wait(&mutex_, nextCommit);
            nextCommit.setRemainingTime(limits_.commitGapMs);
            QList<Pending> group;
            group.swap(handed_);
            lock.unlock();
            if (ready) {
                const Database::WriteTurn turn(db_);
                store(group, *statements);
            }
            lock.relock();
            oldestHandedNs_.store(handed_.isEmpty() ? 0 : handedSinceNs_,
                                  std::memory_order_relaxed);
            if (committed_.isEmpty())
                committed_.swap(group);
            else
                committed_.append(std::move(group));
            if (!deliveryPosted_) {
                deliveryPosted_ = true;
                QMetaObject::invokeMethod(this, &EventWriter::deliver, Qt::QueuedConnection);
            }
        }
        lock.unlock();
        statements.reset();
        connection.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void EventWriter::store(QList<Pending>& group, Statements& statements) {
    sqlite3_stmt* insert = statements.insert;
    const auto run = [](sqlite3_stmt* statement) {
        const bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return ok;
    };
    // The new row's id; 0 when its sender is not in the pair; none on an error.
    const auto insertRow = [&statements, insert](const Row& row) -> std::optional<qint64> {
        // The texts stay put until the step is done: SQLite need not copy them.
        const auto text = [insert](int column, const QString& value) {
            const void* data = value.isNull() ? u"" : static_cast<const void*>(value.utf16());
            sqlite3_bind_text16(insert, column, data, int(value.size() * 2), SQLITE_STATIC);
        };
        text(1, row.coupleId);
        text(2, row.sender);
        text(3, row.kind);
        text(4, row.payload);
        const QString photo = row.photoPath.toString();
        if (row.photoPath.isNull())
            sqlite3_bind_null(insert, 5);
        else
            text(5, photo);
        text(6, row.createdAt);
        text(7, row.sender);
        text(8, row.coupleId);
        const int step = sqlite3_step(insert);
        std::optional<qint64> id;
        if (step == SQLITE_DONE)
            id = sqlite3_changes(statements.db) > 0 ? sqlite3_last_insert_rowid(statements.db) : 0;
        else
            logError(statements.error());
        sqlite3_reset(insert);
        return id;
    };

    QList<std::optional<qint64>> ids;
    ids.reserve(group.size());
    bool stored = run(statements.begin);
    for (qsizetype i = 0; stored && i < group.size(); ++i) {
        ids.append(insertRow(group.at(i).row));
        stored = ids.last().has_value();
    }
    if (!stored || !run(statements.commit)) {
        run(statements.rollback);
        // One bad row must not cost the others theirs: each goes alone.
        ids.clear();
        for (const Pending& p : std::as_const(group)) {
            std::optional<qint64> id;
            if (run(statements.begin)) {
                id = insertRow(p.row);
                if (!id || !run(statements.commit)) {
                    run(statements.rollback);
                    id.reset();
                }
            }
            ids.append(id);
        }
    }
    db_.wrote(statements.logFrames);
    for (qsizetype i = 0; i < group.size(); ++i) {
        Written& written = group[i].written;
        if (!ids.at(i)) continue;
        if (*ids.at(i) == 0)
            written.refused = true;
        else
            written.record = record(*ids.at(i), group.at(i).row);
    }
}

void EventWriter::deliver() {
    QList<Pending> group;
    {
        QMutexLocker lock(&mutex_);
        group.swap(committed_);
        deliveryPosted_ = false;
    }
    for (const Pending& p : std::as_const(group)) {
        if (p.written.record && publish_)
            publish_(p.row.coupleId, *p.written.record, p.row.createdAt);
        if (p.done) p.done(p.written);
    }
}

QByteArray EventWriter::record(qint64 id, const Row& row) {
    // The payload was written as JSON text by the caller; an empty one reads
    // as an empty object.
    const QByteArray payload = row.payload.isEmpty() ? QByteArray("{}") : row.payload.toUtf8();
    const QByteArray photo =
        row.photoPath.isNull() ? QByteArray("null") : jsonString(row.photoPath.toString());
    QByteArray out;
    out.reserve(payload.size() + photo.size() + 256);
    out.append("{\"couple_id\":")
        .append(jsonString(row.coupleId))
        .append(",\"created_at\":")
        .append(jsonString(row.createdAt))
        .append(",\"id\":")
        .append(QByteArray::number(id))
        .append(",\"kind\":")
        .append(jsonString(row.kind))
        .append(",\"payload\":")
        .append(payload)
        .append(",\"photo_path\":")
        .append(photo)
        .append(",\"sender\":")
        .append(jsonString(row.sender))
        .append('}');
    return out;
}

HttpReply EventWriter::busy() {
    // Made once: under load it is the answer given most, on the connections'
    // threads, and copies share its bytes.
    static const HttpReply reply = [] {
        HttpReply made =
            HttpReply::error(503, QStringLiteral("The server is busy; try again shortly"));
        made.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        return HttpListener::prepared(made);
    }();
    return reply;
}
