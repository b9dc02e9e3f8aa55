#include "DatabaseBackup.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <cstdio>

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

}  // namespace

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
