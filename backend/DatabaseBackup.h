#pragma once

#include <QString>

// A consistent copy of the server's database, made beside a running server:
// the copy is read in one transaction, so it holds every commit made before
// it began and none half, while the server goes on writing.
namespace DatabaseBackup {

// Writes the copy of `database` to `target`, replacing it only once the copy
// is whole. False and a message when it fails; `target` is then untouched.
bool write(const QString& database, const QString& target, QString* error);

}  // namespace DatabaseBackup
