#include "Database.h"

#include "LogTurns.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QTextStream>
#include <QUuid>
#include <QWaitCondition>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Members exist only while their pair does; events keep increasing ids for
// good (AUTOINCREMENT) because clients remember the last id they saw.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " id TEXT PRIMARY KEY, created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens ("
    " token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, created_at TEXT NOT NULL,"
    " used_at TEXT)",
    "CREATE INDEX IF NOT EXISTS refresh_tokens_user ON refresh_tokens(user_id)",
    "CREATE TABLE IF NOT EXISTS token_revocations ("
    " user_id TEXT PRIMARY KEY, revoked_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS vendrix ("
    " id TEXT PRIMARY KEY, created_by TEXT NOT NULL, invite_code TEXT UNIQUE,"
    " invite_expires_at TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS members ("
    " user_id TEXT PRIMARY KEY, couple_id TEXT NOT NULL, name TEXT NOT NULL DEFAULT '',"
    " avatar TEXT, joined_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS members_couple ON members(couple_id)",
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, couple_id TEXT NOT NULL, sender TEXT NOT NULL,"
    " kind TEXT NOT NULL, payload TEXT NOT NULL DEFAULT '{}', photo_path TEXT,"
    " created_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS events_couple ON events(couple_id, id)",
    "CREATE TABLE IF NOT EXISTS shared_state ("
    " couple_id TEXT NOT NULL, key TEXT NOT NULL, value TEXT NOT NULL, updated_by TEXT NOT NULL,"
    " updated_at TEXT NOT NULL, PRIMARY KEY (couple_id, key))",
    "CREATE TABLE IF NOT EXISTS characters ("
    " id TEXT PRIMARY KEY, user_id TEXT NOT NULL, status TEXT NOT NULL,"
    " active INTEGER NOT NULL DEFAULT 0, look TEXT NOT NULL DEFAULT '{}',"
    " created_at TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS characters_user ON characters(user_id)",
    "CREATE TABLE IF NOT EXISTS reports ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, reporter TEXT NOT NULL, kind TEXT NOT NULL,"
    " reason TEXT NOT NULL, couple_id TEXT, excerpt TEXT, created_at TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS devices ("
    " user_id TEXT NOT NULL, token TEXT NOT NULL, sandbox INTEGER NOT NULL, lang TEXT,"
    " live TEXT, updated_at TEXT NOT NULL, PRIMARY KEY (user_id, token))",
    "CREATE TABLE IF NOT EXISTS objects ("
    " bucket TEXT NOT NULL, name TEXT NOT NULL, content_type TEXT NOT NULL, size INTEGER NOT NULL,"
    " created_at TEXT NOT NULL, updated_at TEXT NOT NULL, PRIMARY KEY (bucket, name))",
};

void logSqlError(const QString& sql, const QSqlError& error) {
    QTextStream(stderr) << "DB error: " << error.text() << " in: " << sql.left(120) << "\n";
}

}  // namespace

// Copies the write-ahead log into the database file from a connection of its
// own, so the fsyncs of a checkpoint never stall a request on the main thread.
// It sleeps until a write asks for one: an idle server never wakes it.
//
// A passive checkpoint never blocks a writer, but under steady writes new
// frames arrive while it copies, so it never catches up and the log is never
// started over. Once the log is long, the checkpointer therefore copies until
// only a short tail is left, then restarts the log in its turn (LogTurns):
// writers wait only while the tail is copied.
class Checkpointer : public QThread {
  public:
    Checkpointer(QString file, int restartFrames, LogTurns& turns)
        : file_(std::move(file)), restartFrames_(restartFrames), turns_(turns) {}

    // Called after every write: cheap while a round is already asked for.
    void nudge() {
        if (asked_.exchange(true, std::memory_order_acq_rel)) return;
        QMutexLocker lock(&mutex_);
        pending_ = true;
        wake_.wakeOne();
    }
    // The log passed its bound and writers wait: the round starts now.
    void hurry() {
        QMutexLocker lock(&mutex_);
        pending_ = true;
        hurried_ = true;
        wake_.wakeOne();
    }
    void stop() {
        {
            QMutexLocker lock(&mutex_);
            stopping_ = true;
            wake_.wakeOne();
        }
        wait();
    }

  protected:
    void run() override {
        const QString name =
            QStringLiteral("checkpoint-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(file_);
            if (db.open()) {
                handle_ = Database::handle(db);
                QSqlQuery q(db);
                // Only the restart waits, for readers and for writers that take no
                // turns; new writers wait with it, so it waits briefly.
                q.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(kRestartWaitMs));
                QMutexLocker lock(&mutex_);
                while (true) {
                    while (!pending_ && !stopping_) wake_.wait(&mutex_);
                    if (stopping_) break;
                    pending_ = false;
                    hurried_ = false;
                    asked_.store(false, std::memory_order_release);
                    lock.unlock();
                    const int pauseMs = checkpoint(q);
                    lock.relock();
                    const QDeadlineTimer pause(pauseMs);
                    while (!stopping_ && !hurried_ && !pause.hasExpired())
                        wake_.wait(&mutex_, pause);
                }
                lock.unlock();
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

  private:
    // Writes close together share the next checkpoint; a log near its
    // restart size is looked at sooner, so fast writes do not overshoot it.
    static constexpr int kPauseMs = 200;
    static constexpr int kLongLogPauseMs = 25;
    // Frames of 4 KiB pages: the restart waits for a tail of at most
    // 256 KiB, or for the last round, before it holds writers back.
    static constexpr int kShortTailFrames = 64;
    static constexpr int kPassiveRounds = 6;
    // A reader that stays (a backup, a slow query) keeps the log from
    // starting over: the restart is tried again less often while it stays.
    static constexpr int kRestartWaitMs = 20;
    static constexpr int kLongestRetryPauseMs = 100;

    // Runs one checkpoint in `mode`: whether it finished without meeting a
    // busy reader or writer, with the log's frames and those copied from it.
    static bool run(QSqlQuery& q, const char* mode, int* frames = nullptr, int* copied = nullptr) {
        const bool done =
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QLatin1String(mode))) &&
            q.next() && q.value(0).toInt() == 0;
        if (done && frames) *frames = q.value(1).toInt();
        if (done && copied) *copied = q.value(2).toInt();
        q.finish();
        return done;
    }

    // Milliseconds until the next checkpoint: none while the log is long
    // and could not be restarted, to try again at once.
    int checkpoint(QSqlQuery& q) {
        int frames = 0, copied = 0;
        if (!run(q, "PASSIVE", &frames, &copied)) return 0;
        if (frames < restartFrames_) turns_.settle();
        if (frames < restartFrames_ / 2) return kPauseMs;
        if (frames < restartFrames_) return kLongLogPauseMs;
        // Passive checkpoints leave the database file unsynced, and the
        // restart flushes it and the log's tail while writers wait. So each
        // round first flushes what the last one copied, then copies what was
        // written meanwhile: what is left for the turn shrinks to what one
        // short round lets in.
        // A log past its bound has writers waiting: its turn comes at once.
        for (int round = 1; round < kPassiveRounds && !turns_.overflowing(); ++round) {
            const int before = frames;
            syncDatabaseFile();
            if (!run(q, "PASSIVE", &frames, &copied)) return 0;
            if (frames < before) {  // a writer found it all copied and started over
                turns_.settle();
                return kPauseMs;
            }
            if (frames - before <= kShortTailFrames) break;
        }
        turns_.beginCheckpoint();
        const bool restarted = run(q, "RESTART");
        turns_.endCheckpoint();
        if (restarted) {
            retryPauseMs_ = 0;
            return kPauseMs;
        }
        // Busy (a reader that stays, or a write on a connection that takes no turns).
        retryPauseMs_ = std::clamp(retryPauseMs_ * 2, kLongLogPauseMs, kLongestRetryPauseMs);
        return retryPauseMs_;
    }

    // Through SQLite's own file: another descriptor of the file, once
    // closed, would drop the locks SQLite holds on it.
    void syncDatabaseFile() {
        sqlite3_file* file = nullptr;
        if (handle_ &&
            sqlite3_file_control(handle_, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK &&
            file && file->pMethods)
            file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
    }

    QString file_;
    sqlite3* handle_ = nullptr;
    const int restartFrames_;
    int retryPauseMs_ = 0;
    LogTurns& turns_;
    QMutex mutex_;
    QWaitCondition wake_;
    bool pending_ = false;
    bool hurried_ = false;
    bool stopping_ = false;
    std::atomic<bool> asked_{false};
};

Database::Database()
    : connection_(QStringLiteral("backend-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      turns_(std::make_unique<LogTurns>()) {}

Database::WriteTurn::WriteTurn(Database& db) : turns_(*db.turns_) {
    turns_.beginWrite();
}

Database::WriteTurn::~WriteTurn() {
    turns_.endWrite();
}

Database::~Database() {
    close();
}

bool Database::open(const QString& file, bool syncFull, QString* error, int logRestartFrames) {
    file_ = file;
    syncFull_ = syncFull;
    db_ = QSqlDatabase::addDatabase("QSQLITE", connection_);
    db_.setDatabaseName(file);
    if (!db_.open()) {
        *error = db_.lastError().text();
        return false;
    }
    if (!configure(db_, error) || !createSchema(error)) return false;
    checkpointer_ = new Checkpointer(file, logRestartFrames, *turns_);
    logBoundFrames_ = int(logRestartFrames * kLogBound);
    checkpointer_->start();
    checkpointer_->nudge();  // what an earlier run left in the log
    return true;
}

void Database::close() {
    if (checkpointer_) {
        checkpointer_->stop();
        delete checkpointer_;
        checkpointer_ = nullptr;
    }
    qDeleteAll(statements_);
    statements_.clear();
    if (db_.isValid()) {
        QSqlQuery(db_).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool Database::configure(QSqlDatabase& connection, QString* error) const {
    const QStringList pragmas{
        // Event inserts commit from a connection of their own (EventWriter):
        // a write waits for the other's commit instead of failing. First, so
        // the pragmas below wait too.
        "PRAGMA busy_timeout=10000",
        "PRAGMA journal_mode=WAL",
        syncFull_ ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
        "PRAGMA foreign_keys=ON",
        // Checkpoints run on their own thread (Checkpointer).
        "PRAGMA wal_autocheckpoint=0",
        // A restarted log is cut back to this size rather than kept at its
        // largest; above the restart size, so steady writes reuse it as it is.
        "PRAGMA journal_size_limit=41943040",
    };
    for (const QString& pragma : pragmas) {
        QSqlQuery q(connection);
        if (!q.exec(pragma)) {
            *error = q.lastError().text();
            return false;
        }
        if (pragma.contains("journal_mode") && q.next() && q.value(0).toString() != "wal") {
            *error = QStringLiteral("the database cannot use WAL mode");
            return false;
        }
    }
    return true;
}

sqlite3* Database::handle(const QSqlDatabase& connection) {
    const QVariant handle = connection.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.data());
}

void Database::wrote(int logFrames) {
    if (!checkpointer_) return;
    if (logFrames < logBoundFrames_) return checkpointer_->nudge();
    turns_->overflow();
    checkpointer_->hurry();
}

bool Database::createSchema(QString* error) {
    for (const char* statement : kSchema) {
        QSqlQuery q(db_);
        if (!q.exec(QString::fromLatin1(statement))) {
            *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

QSqlQuery* Database::prepared(const QString& sql) {
    if (QSqlQuery* q = statements_.value(sql)) return q;
    // Query shapes come from requests; a bound keeps odd shapes from piling up.
    if (statements_.size() >= 256) {
        qDeleteAll(statements_);
        statements_.clear();
    }
    auto* q = new QSqlQuery(db_);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        logSqlError(sql, q->lastError());
        delete q;
        return nullptr;
    }
    statements_.insert(sql, q);
    return q;
}

bool Database::exec(const QString& sql, const QVariantList& binds, qint64* insertId, int* changed) {
    QSqlQuery* q = prepared(sql);
    if (!q) return false;
    for (int i = 0; i < binds.size(); ++i) q->bindValue(i, binds.at(i));
    if (!q->exec()) {
        logSqlError(sql, q->lastError());
        q->finish();
        return false;
    }
    if (insertId) *insertId = q->lastInsertId().toLongLong();
    if (changed) *changed = q->numRowsAffected();
    q->finish();
    if (checkpointer_) checkpointer_->nudge();
    return true;
}

std::optional<QList<Database::Row>> Database::select(const QString& sql,
                                                     const QVariantList& binds) {
    QSqlQuery* q = prepared(sql);
    if (!q) return std::nullopt;
    for (int i = 0; i < binds.size(); ++i) q->bindValue(i, binds.at(i));
    if (!q->exec()) {
        logSqlError(sql, q->lastError());
        q->finish();
        return std::nullopt;
    }
    QList<Row> rows;
    const int columns = q->record().count();
    while (q->next()) {
        Row row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) row.append(q->value(c));
        rows.append(row);
    }
    q->finish();
    return rows;
}

std::optional<QVariant> Database::value(const QString& sql, const QVariantList& binds) {
    const auto rows = select(sql, binds);
    if (!rows || rows->isEmpty() || rows->first().isEmpty()) return std::nullopt;
    return rows->first().first();
}

bool Database::begin() {
    QSqlQuery* q = prepared("BEGIN IMMEDIATE");
    if (!q || !q->exec()) return false;
    q->finish();
    return true;
}

bool Database::commit() {
    QSqlQuery* q = prepared("COMMIT");
    if (!q) return false;
    const bool ok = q->exec();
    if (!ok) logSqlError("COMMIT", q->lastError());
    q->finish();
    if (ok && checkpointer_) checkpointer_->nudge();
    return ok;
}

void Database::rollback() {
    if (QSqlQuery* q = prepared("ROLLBACK")) {
        q->exec();
        q->finish();
    }
}
