#pragma once

#include "cloud/CloudSync.h"
#include "cloud/CoupleCloud.h"
#include "cloud/SharedStates.h"
#include "games/GamesState.h"
#include "keepsakes/CountdownState.h"
#include "keepsakes/Goal.h"
#include "notes/ListState.h"
#include "support/LocalBackend.h"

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
using ::waitUntil;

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

using BackendProcess = LocalBackend;

// One HTTP request as it arrived.
struct Seen {
    QByteArray method;
    QByteArray target;                     // path and query, as sent
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    int status = 0;       // the answer's
    QByteArray response;  // the answer's body
    double at = 0;        // RunLoop::uptime() on arrival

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
    // Forwards the request but keeps the backend's answer until release().
    std::function<bool(const Seen&)> hold;
    void release();
    // Forwards the request, then closes the connection instead of answering:
    // the backend did the work, the client never hears of it.
    std::function<bool(const Seen&)> loseAnswer;

    // Websocket upgrades are tunnelled as raw bytes to the backend, or to
    // another server of the test.
    void tunnelRealtimeTo(quint16 port) { realtimePort_ = port; }
    // Cuts every open realtime connection, as a network failure would.
    void cutRealtime();
    int realtimeOpened() const { return realtimeOpened_; }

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
    void tunnel(class QTcpSocket* socket, const QByteArray& opening);

    QString backend_;
    quint16 realtimePort_ = 0;
    int realtimeOpened_ = 0;
    QList<QPointer<class QTcpSocket>> tunnels_;
    QList<std::function<void()>> held_;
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

namespace cloudtest {

// The four shared stores of one installation, as plain values.
struct FakeStores {
    GamesState gamesState;
    QList<Goal> goalList;
    QList<ListItem> items;
    QHash<QUuid, QDateTime> removedItems;
    CountdownState countdownState;
    QStringList announced;

    // A test that plays through a real game store routes the games there.
    std::function<GamesState()> gamesFrom;
    std::function<bool(const GamesState&)> gamesTo;

    // Adds the four rows over these values, as the program adds its stores'.
    void share(SharedStates& states);
};

// One installation of a two-client test: its own profile prefix and folder,
// its own proxy in front of the shared backend, and what reached its shell.
struct Peer {
    Peer(const QString& name, const QString& folder, const QString& backend);
    ~Peer();

    // (Re)creates the client on the same profile, as a new launch would,
    // with the shell's callbacks installed, and starts it.
    void launch();
    // The client and its synchronisation go away, as when the program quits.
    void quit();

    QString name;
    CloudProfile profile;
    std::unique_ptr<RecordingProxy> proxy;
    FakeStores stores;
    // The rows its sync serves: those of `stores` unless a test adds its own.
    SharedStates states;
    std::unique_ptr<CoupleCloud> cloud;
    std::unique_ptr<CloudSync> sync;
    QList<CloudEvent> events;                       // every onEvent, in order
    QList<qint64> storedAtArrival;                  // the last seen id at each onEvent
    QMap<qint64, std::optional<QByteArray>> taken;  // attachments fetched per event id
    int partnerLeftCalls = 0;
    // The shell's handling of attachments and "sync" on arrival.
    bool takeAttachments = true;

    QStringList kinds() const;
    // The texts of the events of one kind, in order.
    QStringList texts(const QString& kind) const;
};

// Two installations, A and B, each with its own profile, folder and proxy,
// in front of one backend of their own, on virtual time that starts now.
class CloudPairFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A invites, B joins with the link; both end paired and live.
    void pair();
    // Runs the event loop until `done`, while virtual time stands still.
    static bool until(const std::function<bool()>& done) { return waitUntil(done); }
    // Moves virtual time on in small steps, letting the network answer in
    // between, until `done` or `limit` seconds have passed.
    static bool advanceUntil(const std::function<bool()>& done, double limit, double step = 0.1);
    // Lets the network settle without moving virtual time.
    static void settle(int ms = 100) {
        waitUntil([] { return false; }, ms);
    }

    std::unique_ptr<BackendProcess> backend;
    std::unique_ptr<QTemporaryDir> folders;
    std::unique_ptr<Peer> a, b;
};

// A pair whose installations keep real stores, whose changes travel through
// each side's sync; the game store's announcements are recorded.
class StoresExchangeFixture : public CloudPairFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Uploads after the sync's one-second pause and lets the partner pull.
    static bool synced(const std::function<bool()>& done);

    QStringList announced;
};

}  // namespace cloudtest
