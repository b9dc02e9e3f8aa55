#pragma once

#include "platform/DataFile.h"

#include <QString>

#include <functional>

// What the user is told about the disk: when changes cannot be written (they
// stay in memory and are tried again), when they are written again, and what
// became of a file found damaged.
namespace StorageNotices {

// Routes the data writer's reports to `show` (an already translated text),
// including damage found before the shell was up.
void connect(std::function<void(const QString&)> show);

QString failingText();
QString writtenAgainText();
QString damageText(const DataFile::Recovery& recovery);

}  // namespace StorageNotices
