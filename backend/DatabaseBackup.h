#pragma once

#include <QString>

// A consistent copy of the server's database, made beside a running server:
// the copy is read in one transaction, so it holds every commit made before
// it began and none half, while the server goes on writing.
namespace DatabaseBackup {

// Writes the copy of `database` to `target`, replacing it only once the copy
// is whole. False and a message when it fails; `target` is then untouched.
bool write(const QString& database, const QString& target, QString* error);

// Puts the copy `backup` in place of the database in `dataDir`, which no
// server may be using (DataFolderLock). Clients remember the last event id
// they saw, so the restored database hands out ids above any the replaced one
// or any earlier run did: above the replaced database's, and above the
// restore's time in microseconds, which ids never outgrow between two
// restores (a million events a second). False and a message when it fails;
// the database is then untouched.
bool restore(const QString& dataDir, const QString& backup, QString* error);

// The first event id a restore made at `msecsSinceEpoch` hands out at least.
qint64 eventIdFloor(qint64 msecsSinceEpoch);

}  // namespace DatabaseBackup
