#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QWebSocket>

#include "support/LocalBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// Test side of the backend: the server as a real subprocess on a free
// loopback port, and small HTTP and websocket clients that talk to it.
namespace backendtest {

inline const QString kKey = kBackendKey;
constexpr int kWaitMs = 5000;

// Runs the event loop until `done` holds or `timeoutMs` passed.
using ::waitUntil;

using ServerProcess = LocalBackend;

struct Reply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;

    std::optional<QJsonValue> json() const;
    QJsonArray array() const;
    QJsonObject object() const;
    QString message() const;  // the error body's "message"
};

struct User {
    QString id;
    QString access;
    QString refresh;
};

struct Pair {
    User creator;
    User joiner;
    QString coupleId;
};

using Headers = QList<QPair<QByteArray, QByteArray>>;

class Client {
  public:
    explicit Client(QString address);

    Reply send(const QByteArray& method, const QString& path, const QByteArray& body = {},
               const Headers& headers = {});
    // With the publishable key and the user's bearer token.
    Reply call(const User& user, const QByteArray& method, const QString& path,
               const QJsonValue& body = QJsonValue::Undefined, const Headers& headers = {});
    Reply rpc(const User& user, const QString& name, const QJsonObject& args = {});

    // Sends the request exactly as given, bypassing the URL clean-up of
    // QNetworkAccessManager (which resolves "." and ".." itself).
    Reply sendRaw(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                  const Headers& headers);

    User signUp();
    std::optional<User> refresh(const QString& refreshToken, Reply* reply = nullptr);
    QString createInvite(const User& user, const QString& name = "A");
    Pair pair();
    Reply insertEvent(const User& user, const QString& coupleId, const QString& kind,
                      const QJsonObject& payload = {},
                      const QJsonValue& photoPath = QJsonValue::Undefined);
    // Moves the clock of a server started with "--test-clock on" forward.
    void advanceClock(qint64 seconds);
    QString address() const { return address_; }

  private:
    QString address_;
    QNetworkAccessManager network_;
};

class RealtimeClient {
  public:
    explicit RealtimeClient(const QString& address, const QString& key = kKey);

    bool isOpen() const { return open_; }
    bool closed() const { return closed_; }
    void send(const QJsonObject& message);
    void sendText(const QString& text);
    // Takes the first received message matching `match`, waiting for one
    // when none has arrived yet; none on time-out or once the socket closed.
    std::optional<QJsonObject> next(const std::function<bool(const QJsonObject&)>& match,
                                    int timeoutMs = kWaitMs);
    // Sends phx_join for the pair with the client's subscription and returns
    // the reply's payload.
    QJsonObject join(const QString& coupleId, const QString& token,
                     const QString& filterCouple = {});
    QList<QJsonObject> pending() const { return received_; }

  private:
    std::unique_ptr<QWebSocket> socket_;
    QList<QJsonObject> received_;
    int ref_ = 0;
    bool open_ = false;
    bool closed_ = false;
};

// One server per test suite, in a temporary folder; suites that need other
// settings call startServer() with them from their own SetUpTestSuite().
class BackendFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { startServer({}); }
    static void TearDownTestSuite() { server_.reset(); }
    // Limits per address are raised, since every test client comes from
    // 127.0.0.1 and a suite's tests share one server; `args` may lower them.
    static void startServer(const QStringList& args);
    static ServerProcess& server() { return *server_; }

    Client client{server_->address()};

  private:
    static inline std::unique_ptr<ServerProcess> server_;
};

QJsonObject joinMessage(const QString& coupleId, const QString& token, const QString& filterCouple,
                        int ref);
// A token signed with the server's own secret, as a forger who stole it, or
// the server itself, would make it.
QByteArray signToken(const QString& dataDir, const QJsonObject& claims);

// Rows of a query on the server's database, read beside the running server.
QList<QVariantList> storedRows(const QString& dataDir, const QString& sql,
                               const QVariantList& binds = {});

// The process's resident memory now, in KiB; -1 when it cannot be read.
qint64 residentKb(qint64 pid);

// A portrait photo (JPEG unless told): hair on top and down the sides, a
// face, a shirt.
QByteArray portrait(const QColor& shirt, QSize size = {300, 400}, const char* format = "JPEG");

}  // namespace backendtest
