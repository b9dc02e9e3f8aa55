/*
 * Runs a backend server as a child process for one test, learns its address from the first line it
 * prints, and stops it when the object goes. start() and restart() both go through launch(), which
 * sets the address that port() and advanceClock() read later, so a launch has to come first. Waits
 * on the process block the thread, while waitUntil() keeps the Qt event loop turning so that
 * timers and network replies can arrive.
 */
#include "support/LocalBackend.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <sys/prctl.h>

#include <csignal>

namespace {

// Bounds a single wait, so a call made of several waits, such as restart(), can take longer than
// this in total.
constexpr int kWaitMs = 8000;

}  // namespace

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // timeout of 0.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QEventLoop loop;
        // The 2 ms timer ends the nested loop, so the condition is polled again even when no other
        // event comes.
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString LocalBackend::program() {
    const QString given = qEnvironmentVariable("ZINVO_BACKEND_PROGRAM");
    return given.isEmpty() ? QStringLiteral(ZINVO_BUILD_DIR "/backend/zinvo-backend") : given;
}

bool LocalBackend::built() {
    return QFileInfo(program()).isExecutable();
}

LocalBackend::LocalBackend(QStringList extraArgs, QString dataDir)
    : args_(std::move(extraArgs)),
      temp_(std::make_unique<QTemporaryDir>()),
      dataDir_(std::move(dataDir)) {
    // The default folder lies inside temp_ and goes with it; a folder given by the caller is not
    // removed here.
    if (dataDir_.isEmpty()) dataDir_ = temp_->filePath("data");
    // The address comes on standard output; errors are kept for errors().
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes must not leave its server holding ctest's output pipe.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

LocalBackend::~LocalBackend() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kWaitMs)) {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
}

bool LocalBackend::start() {
    // Port 0 lets the system pick a free port, which launch() reads back from the server's first
    // line.
    return launch("127.0.0.1:0");
}

quint16 LocalBackend::port() const {
    return quint16(QUrl(address_).port());
}

QString LocalBackend::path(const QString& name) const {
    return temp_->filePath(name);
}

QString LocalBackend::errors() {
    // Reading drains the process's buffer, so the text is gathered in errors_ for later calls.
    errors_ += process_.readAllStandardError();
    return QString::fromUtf8(errors_);
}

void LocalBackend::kill() {
    process_.kill();
    process_.waitForFinished(kWaitMs);
}

int LocalBackend::terminate() {
    ::kill(pid_t(process_.processId()), SIGTERM);
    // -1 stands for a timeout, after which the process still runs, and for an end by a signal.
    if (!process_.waitForFinished(kWaitMs)) return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

bool LocalBackend::restart() {
    kill();
    const QString was = address_;
    // The port may still be held for a moment by the old process's sockets.
    QDeadlineTimer deadline(kWaitMs);
    while (!deadline.hasExpired()) {
        if (launch(QStringLiteral("127.0.0.1:%1").arg(QUrl(was).port())) && address_ == was)
            return true;
        // A failed try can leave a process running, and QProcess starts no second one until it is
        // gone.
        process_.kill();
        process_.waitForFinished(kWaitMs);
        waitUntil([] { return false; }, 20);
    }
    return false;
}

bool LocalBackend::advanceClock(qint64 seconds) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(address_ + "/test/v1/clock"));
    request.setRawHeader("apikey", kBackendKey.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Declared after the manager so that it is destroyed first; the manager is its parent and
    // would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply(
        network.post(request, QJsonDocument(QJsonObject{{"advance_seconds", seconds}}).toJson()));
    if (!waitUntil([&] { return reply->isFinished(); }, kWaitMs)) return false;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

bool LocalBackend::launch(const QString& listen) {
    process_.start(program(), QStringList{"--listen", listen, "--data", dataDir_} + args_);
    if (!process_.waitForStarted(kWaitMs)) return false;
    QByteArray line;
    QDeadlineTimer deadline(kWaitMs);
    // The line may arrive in pieces, so output is collected up to its newline.
    while (!line.contains('\n')) {
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        line += process_.readAllStandardOutput();
    }
    // "zinvo-backend listening on http://127.0.0.1:PORT"
    address_ = QString::fromUtf8(line.left(line.indexOf('\n'))).section(' ', -1);
    return address_.startsWith("http://127.0.0.1:") || address_.startsWith("https://127.0.0.1:");
}
