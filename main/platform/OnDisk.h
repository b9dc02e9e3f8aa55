#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What the user is told was kept waits until it is on the disk; the main
// loop never does. The answer comes on the main loop: true once every change
// handed over is written, false when one of them could not be (it stays in
// memory, the writer retries and the storage notice says so).
namespace DataFile {

// Once the newest data handed over for each of `paths` has been tried. A
// write handed over later for one of them holds the same change, so it is
// waited for too.
void whenWritten(const QStringList& paths, std::function<void(bool ok)> done);

}  // namespace DataFile

namespace Settings {

// Hands the changes made so far to the writer now, and answers once the
// settings and `alsoFiles` are written.
void whenSaved(std::function<void(bool ok)> done, const QStringList& alsoFiles = {});

}  // namespace Settings
