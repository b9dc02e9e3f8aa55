#pragma once

#include <QByteArray>
#include <QString>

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

// Replaces the file with `data` in one step, mode 0600, creating its folder.
// A folder in the file's place is moved aside first.
bool write(const QString& path, const QByteArray& data);

// The same write on the writer thread, so a slow disk never holds up the
// main loop: the newest data for a path replaces a write still waiting, and
// paths are written in the order they were first handed over. Everything
// handed over is written before the program ends and before any read.
void writeSoon(const QString& path, QByteArray data);
// Waits until every write handed to the writer thread is done.
void flush();

// The contents of a regular file, without following a symlink or waiting on a
// FIFO. None when nothing is there or it cannot be read; anything other than a
// regular file in its place is moved aside. A file readable by others is
// tightened to 0600.
std::optional<QByteArray> read(const QString& path);

// Renames whatever is at `path` to "<name>.damaged-<UTC time>.<suffix>" beside
// it, so that no later write replaces it; the new path, or none.
std::optional<QString> keepAside(const QString& path);

// Removes the entry itself (a symlink, not its target); true when none is left.
bool remove(const QString& path);

}  // namespace DataFile
