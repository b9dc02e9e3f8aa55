#pragma once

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

// The local backend in a folder of its own, on a free loopback port, for the
// shell's windows that talk to it.
class LocalBackend {
  public:
    static QString program() {
        const QString given = qEnvironmentVariable("ZINVO_BACKEND_PROGRAM");
        return given.isEmpty() ? QStringLiteral(ZINVO_BUILD_DIR "/backend/zinvo-backend") : given;
    }
    static bool built() { return QFileInfo(program()).isExecutable(); }

    explicit LocalBackend(QStringList extra = {}) : extra_(std::move(extra)) {}
    ~LocalBackend() {
        process_.kill();
        process_.waitForFinished();
    }

    bool start() {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that dies takes its server with it.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(
            program(),
            QStringList{"--listen", "127.0.0.1:0", "--data", dir_.filePath("data")} + extra_);
        if (!process_.waitForStarted(5000)) return false;
        QByteArray line;
        QDeadlineTimer deadline(5000);
        while (!line.contains('\n')) {
            if (deadline.hasExpired() ||
                !process_.waitForReadyRead(int(deadline.remainingTime()))) {
                return false;
            }
            line += process_.readAllStandardOutput();
        }
        // "zinvo-backend listening on http://127.0.0.1:PORT"
        address_ = QString::fromUtf8(line.left(line.indexOf('\n'))).section(' ', -1);
        return address_.startsWith("http://");
    }
    QString address() const { return address_; }
    QString path(const QString& name) const { return dir_.filePath(name); }

  private:
    QStringList extra_;
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
};

// Runs the event loop until `done` holds or the time is up.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 8000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}
