#pragma once

#include "cloud/CoupleCloud.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

// Test side of the cloud client: the real backend as a subprocess on a free
// loopback port, and a recording proxy between client and backend that sees
// the wire and can stand in for a failing backend.
namespace cloudtest {

inline const QString kKey = QString::fromLatin1(CloudConfig::kDefaultKey);
constexpr int kWaitMs = 8000;

// Runs the event loop until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs);

// Runs the event loop until the task has finished; its result.
template <typename T>
T await(const Task<T>& task) {
    const bool finished = waitUntil([&] { return task.done(); });
    EXPECT_TRUE(finished) << "task did not finish";
    if (!finished) std::abort();  // its result cannot be read
    return task.result();
}
inline void await(const Task<void>& task) {
    EXPECT_TRUE(waitUntil([&] { return task.done(); })) << "task did not finish";
}

class BackendProcess {
public:
    explicit BackendProcess(QStringList extraArgs = {});
    ~BackendProcess();
    bool start();
    QString address() const { return address_; }

private:
    QStringList args_;
    QTemporaryDir data_;
    QProcess process_;
    QString address_;
};

// One HTTP request as it arrived.
struct Seen {
    QByteArray method;
    QByteArray target;                     // path and query, as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    int status = 0;       // the answer's
    QByteArray response;  // the answer's body

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    bool has(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QByteArray path() const {
        return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    }
    QJsonObject json() const;
};

struct Canned {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
};

class RecordingProxy {
public:
    explicit RecordingProxy(QString backend);
    ~RecordingProxy();

    QString address() const;
    // Refuses connections (the port is closed) until brought up again on the
    // same port.
    void down();
    bool up();

    // Answers a request itself when this returns a reply.
    std::function<std::optional<Canned>(const Seen&)> answer;

    const QList<Seen>& seen() const { return seen_; }
    void clear() {
        seen_.clear();
        ++generation_;
    }
    // Requests whose path (without the query) is `path`.
    QList<Seen> to(const QByteArray& path) const;

private:
    void accept();
    void handle(class QTcpSocket* socket, QByteArray* buffer);

    QString backend_;
    QTcpServer server_;
    quint16 port_ = 0;
    QNetworkAccessManager network_;
    QList<Seen> seen_;
    quint64 generation_ = 0;  // bumped by clear(), so late answers are not misfiled
};

// A session made directly against the backend, for setting up a profile.
struct DirectSession {
    QString userID;
    QString access;
    QString refresh;
};
DirectSession signUpDirectly(const QString& backend);
std::optional<DirectSession> refreshDirectly(const QString& backend, const QString& refreshToken);
// Calls the backend as `user`; the answer's body and status.
QPair<int, QByteArray> callDirectly(const QString& backend, const DirectSession& user,
                                    const QByteArray& method, const QString& path,
                                    const QJsonObject& body = {});

// Pairs the client's user, as creator, with a partner made directly against
// the backend; the pair id.
QString pairWithPartner(CoupleCloud& cloud, const QString& backend, const QString& partnerName);

// Each test: its own profile prefix, a proxy in front of the suite's
// backend, and a client talking to the proxy.
class CloudFixture : public ::testing::Test {
protected:
    static void startBackend(const QStringList& args);
    static void stopBackend() { backend_.reset(); }
    static QString backendAddress() { return backend_->address(); }

    void SetUp() override;
    void TearDown() override;

    // A client of the current profile, talking to the proxy.
    std::unique_ptr<CoupleCloud> newClient();
    // Writes a session file for the current profile.
    void writeSession(const CloudSession& session);

    std::unique_ptr<RecordingProxy> proxy;
    std::unique_ptr<CoupleCloud> cloud;

private:
    static inline std::unique_ptr<BackendProcess> backend_;
};

}  // namespace cloudtest
