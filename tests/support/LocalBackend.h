#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The key every client of the local backend sends: the development key it
// accepts on loopback.
inline const QString kBackendKey = QStringLiteral("zinvo_local_pk_DevelopmentOnlyKeyForLoopback01");

// Runs the event loop until `done` holds or `timeoutMs` passed; whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 8000);

// The local backend as a real subprocess on a free loopback port, with its
// data in a temporary folder of its own unless one is given. A test that dies
// takes its server with it.
class LocalBackend {
  public:
    // The server program: $ZINVO_BACKEND_PROGRAM, else the one in the build tree.
    static QString program();
    static bool built();

    explicit LocalBackend(QStringList extraArgs = {}, QString dataDir = {});
    ~LocalBackend();

    // Starts it on a free port; true once it has printed its address.
    bool start();
    // SIGKILL: the server keeps only what it acknowledged.
    void kill();
    // SIGTERM; the exit code, or -1 when it did not stop cleanly.
    int terminate();
    // Kills it and brings it back on the same port with the same data.
    bool restart();
    // Moves the clock of a server started with "--test-clock on" forward;
    // whether it moved.
    bool advanceClock(qint64 seconds);

    QString address() const { return address_; }
    quint16 port() const;
    QString dataDir() const { return dataDir_; }
    // A file in the server's temporary folder.
    QString path(const QString& name) const;
    qint64 pid() const { return process_.processId(); }
    // Everything it wrote to stderr so far.
    QString errors();

  private:
    bool launch(const QString& listen);

    QStringList args_;
    std::unique_ptr<QTemporaryDir> temp_;
    QString dataDir_;
    QProcess process_;
    QString address_;
    QByteArray errors_;
};
