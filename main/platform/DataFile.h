#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The program's own files in its data folder. They hold the partner's words,
// so the folder is private (0700) and each file too (0600), and none of them
// is ever written through: a write goes to a temporary file in the same folder
// that is then renamed over the old name, so whatever sits there (a symlink to
// a file elsewhere, a FIFO) is replaced rather than followed.
namespace DataFile {

// Creates the folder with its parents and makes it 0700; false when it cannot
// be created or is not a folder.
bool makeFolder(const QString& path);

// Replaces the file with `data` in one step, mode 0600, creating its folder,
// flushed to the disk before it is given the name. The file it replaces is
// kept as `previousPath(path)`. A folder in the file's place is moved aside
// first.
bool write(const QString& path, const QByteArray& data);

// "<name>.previous.<suffix>" beside the file: the copy each write keeps.
QString previousPath(const QString& path);
// After a new file is in place: keeps the one it replaced as the previous
// copy (a hard link of it, taken before the rename) and syncs the folder.
bool keepPrevious(const QString& path);
bool syncFolder(const QString& path);

// The same write on the writer thread, so a slow disk never holds up the
// main loop: the newest data for a path replaces a write still waiting and
// goes after everything handed over before it, so a later write never
// reaches the disk before an earlier one. Everything handed over is written
// before the program ends and before any read. A write that fails is kept
// and tried again (`retryFailed`), and `failures` hears of it.
void writeSoon(const QString& path, QByteArray data);
// A write whose data is made on the writer thread (a snapshot serialised
// there rather than on the main loop); `job` writes the file and says
// whether it did.
void writeSoonBy(const QString& path, std::function<bool()> job);
// Waits until every write handed to the writer thread has been tried; false
// when one of them is still not on the disk.
bool flush();
// Hands the failed writes back to the writer, unless newer data replaced them.
void retryFailed();
// The files whose newest data is not on the disk, in the order they failed.
QStringList failing();
// Told on the main thread when a file could not be written (`failed` true)
// and when every write is on the disk again (`failed` false); set by app.
std::function<void(const QString& path, bool failed)>& failures();

// The contents of a regular file, without following a symlink or waiting on a
// FIFO. None when nothing is there or it cannot be read; anything other than a
// regular file in its place is moved aside. A file readable by others is
// tightened to 0600.
std::optional<QByteArray> read(const QString& path);

// What a damaged file came to.
struct Recovery {
    QString path;
    // The previous copy was read in its place; false: nothing could be.
    bool fromPrevious = false;
    // Where the damaged file now lies, if it could be moved.
    std::optional<QString> keptAs{};
};

// Reads the file and asks `readable` whether it holds what it should; when
// it is there but does not, the damaged file is kept aside, the previous
// copy is read in its place if it is readable (and put back under the name),
// and `damage` is told. None when there is nothing readable.
std::optional<QByteArray> readRecovering(const QString& path,
                                         const std::function<bool(const QByteArray&)>& readable);
// Told on the main thread of every damaged file, including those found
// before it was set; set by app.
void setDamageHook(std::function<void(const Recovery&)> hook);
// For Settings, which reads its file itself.
void reportDamage(const Recovery& recovery);

// Renames whatever is at `path` to "<name>.damaged-<UTC time>.<suffix>" beside
// it, so that no later write replaces it; the new path, or none.
std::optional<QString> keepAside(const QString& path);

// Removes the entry itself (a symlink, not its target); true when none is left.
bool remove(const QString& path);

}  // namespace DataFile
