#include "DatabaseBackup.h"

#include "DataFolderLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace DatabaseBackup {

namespace {

bool copy(const QString& database, const QString& partial, QString* error) {
    const QString name = "backup-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(database);
        // Not opened read-only: a read-only connection leaves the log and
        // its index behind when no server runs, while this one, the last to
        // close, folds them in and removes them.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        if (!db.open()) {
            *error = QStringLiteral("cannot open %1: %2").arg(database, db.lastError().text());
        } else {
            QSqlQuery query(db);
            // VACUUM INTO reads the whole database, log included, in one
            // read transaction and writes a compact, self-contained file.
            ok = query.prepare("VACUUM INTO ?");
            if (ok) {
                query.addBindValue(partial);
                ok = query.exec();
            }
            if (!ok) *error = QStringLiteral("backup failed: %1").arg(query.lastError().text());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Runs `work` on a connection of its own to `file`; false and a message
// when the file does not open as a database.
bool withDatabase(const QString& file, QString* error,
                  const std::function<bool(QSqlDatabase&)>& work) {
    const QString name = "restore-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        if (!db.open())
            *error = QStringLiteral("cannot open %1: %2").arg(file, db.lastError().text());
        else
            ok = work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The last event id a database handed out; 0 when it has none or does not read.
qint64 lastEventId(const QString& file) {
    if (!QFileInfo(file).isFile()) return 0;
    qint64 last = 0;
    QString ignored;
    withDatabase(file, &ignored, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec("SELECT seq FROM sqlite_sequence WHERE name = 'events'") && q.next())
            last = q.value(0).toLongLong();
        return true;
    });
    return last;
}

// Checks the copy and moves its event ids on to at least `floor`.
bool prepare(const QString& file, qint64 floor, QString* error) {
    return withDatabase(file, error, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec("PRAGMA integrity_check") || !q.next() || q.value(0).toString() != "ok") {
            *error = QStringLiteral("the backup does not pass its integrity check");
            return false;
        }
        q.finish();
        if (!q.exec("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                    "('users', 'members', 'events', 'refresh_tokens')") ||
            !q.next() || q.value(0).toInt() != 4) {
            *error = QStringLiteral("the backup is not a copy of this server's database");
            return false;
        }
        q.finish();
        // No row while no event was ever written.
        q.prepare(
            "INSERT INTO sqlite_sequence (name, seq) SELECT 'events', 0 WHERE NOT EXISTS "
            "(SELECT 1 FROM sqlite_sequence WHERE name = 'events')");
        if (q.exec()) {
            q.prepare("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = 'events'");
            q.addBindValue(floor);
        }
        if (!q.exec()) {
            *error = QStringLiteral("cannot move the event ids on: %1").arg(q.lastError().text());
            return false;
        }
        return true;
    });
}

}  // namespace

qint64 eventIdFloor(qint64 msecsSinceEpoch) {
    return msecsSinceEpoch * 1000;
}

bool restore(const QString& dataDir, const QString& backup, QString* error) {
    if (!QFileInfo(backup).isFile()) {
        *error = QStringLiteral("no backup at %1").arg(backup);
        return false;
    }
    DataFolderLock lock;
    if (!QDir(dataDir).exists()) {
        *error = QStringLiteral("no data folder at %1").arg(dataDir);
        return false;
    }
    if (!lock.take(dataDir, error)) return false;
    const QString database = QDir(dataDir).filePath("backend.sqlite");
    // Read while the lock is held, so no server writes meanwhile; the last
    // connection to close folds the log in.
    const qint64 floor =
        std::max(lastEventId(database), eventIdFloor(QDateTime::currentMSecsSinceEpoch()));
    // Made beside the database and renamed over it, so the folder holds either
    // database whole, never a mix.
    QString partial;
    {
        QTemporaryFile reserve(QDir(dataDir).filePath(".backend.sqlite.XXXXXX"));
        if (!reserve.open()) {
            *error = QStringLiteral("cannot write in %1: %2").arg(dataDir, reserve.errorString());
            return false;
        }
        partial = reserve.fileName();
    }
    if (!copy(backup, partial, error) || !prepare(partial, floor, error)) {
        QFile::remove(partial);
        return false;
    }
    // The log files belong to the database being replaced; one left beside
    // the copy would be read into it.
    for (const char* log : {"-wal", "-shm"}) QFile::remove(database + log);
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(database).constData()) != 0) {
        *error = QStringLiteral("cannot move the copy to %1").arg(database);
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool write(const QString& database, const QString& target, QString* error) {
    if (!QFileInfo(database).isFile()) {
        *error = QStringLiteral("no database at %1").arg(database);
        return false;
    }
    // Written beside the target and renamed over it, so the target is
    // never a partial copy.
    const QFileInfo info(target);
    QString partial;
    {
        QTemporaryFile reserve(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
        if (!reserve.open()) {
            *error = QStringLiteral("cannot write in %1: %2")
                         .arg(info.absolutePath(), reserve.errorString());
            return false;
        }
        partial = reserve.fileName();
    }  // VACUUM INTO wants a file that is not there yet
    if (!copy(database, partial, error)) {
        QFile::remove(partial);
        return false;
    }
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        *error = QStringLiteral("cannot move the copy to %1").arg(target);
        QFile::remove(partial);
        return false;
    }
    return true;
}

}  // namespace DatabaseBackup
