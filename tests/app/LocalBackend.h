#pragma once

#include "support/LocalBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <ostream>

#include <sys/prctl.h>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Runs the event loop until `done` holds or the time is up.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 8000) {
    return waitUntil(done, timeoutMs);
}
