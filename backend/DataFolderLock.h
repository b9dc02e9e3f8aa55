#pragma once

#include <QString>

// Held by whoever may change the data folder's database as a whole: the
// running server, or a restore. A second holder is refused at once. The lock
// goes with the process, so a killed server leaves none behind.
class DataFolderLock {
  public:
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // False and a message when another process holds it or it cannot be made.
    bool take(const QString& dataDir, QString* error);

  private:
    int fd_ = -1;
};
