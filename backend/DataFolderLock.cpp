/*
 * Holds an exclusive flock on backend.lock in the data folder for as long as the descriptor stays
 * open; the file itself is left in place.
 */
#include "DataFolderLock.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool DataFolderLock::take(const QString& dataDir, QString* error) {
    const QByteArray path = QFile::encodeName(QDir(dataDir).filePath("backend.lock"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("cannot open the lock file in %1").arg(dataDir);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        *error = QStringLiteral("another zinvo-backend is using %1; stop it first").arg(dataDir);
        return false;
    }
    // The earlier lock is let go only once the new one is held, so a failed take() changes
    // nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return true;
}
