/*
 * Runs the real sync client against a backend process, with a recording proxy in between that can
 * fake, hold or lose answers. A client connects to the proxy's port; each plain HTTP request is
 * parsed, recorded and forwarded, and websocket upgrades become raw tunnels to the backend. The
 * direct helpers skip the proxy, so a simulated partner's calls stay out of the record.
 * CloudFixture gives a test one client, while CloudPairFixture runs two Peers, each with its own
 * proxy, stores and profile, on virtual time. In both, the backend has to run before SetUp builds
 * proxies on its address, and clients are torn down before the proxy they talk to.
 */
#include "CloudHarness.h"

#include "games/GameStore.h"
#include "games/GamesSync.h"
#include "keepsakes/CountdownSync.h"
#include "keepsakes/GoalsSync.h"
#include "notes/ListSync.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>

#include <sys/prctl.h>
#include <csignal>

namespace cloudtest {

// A body that is not a JSON object, including an empty one, gives an empty object instead of an
// error.
QJsonObject Seen::json() const {
    return QJsonDocument::fromJson(body).object();
}

// Listening on port 0 lets the system pick a free port. It is kept in port_ so that up() can
// return to the same address after down(). The backend URL must name its port, because the tunnels
// connect to that number.
RecordingProxy::RecordingProxy(QString backend) : backend_(std::move(backend)) {
    realtimePort_ = quint16(QUrl(backend_).port());
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
    server_.listen(QHostAddress::LocalHost, 0);
    port_ = server_.serverPort();
}

RecordingProxy::~RecordingProxy() {
    // Answers still on their way must not reach a proxy that is gone.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>()) {
        // abort() emits finished at once, which would run the handler in handle(), so the signals
        // are cut first.
        QObject::disconnect(reply, nullptr, nullptr, nullptr);
        reply->abort();
    }
    held_.clear();
    cutRealtime();
    server_.close();
}

void RecordingProxy::release() {
    // The list is emptied before any answer runs, so an answer held from now on waits for the next
    // release().
    const auto waiting = std::exchange(held_, {});
    for (const auto& answer : waiting) answer();
}

void RecordingProxy::cutRealtime() {
    // Every tunnel leaves both of its ends here. The QPointers turn null when a socket is deleted,
    // so tunnels that ended earlier are skipped.
    for (const QPointer<QTcpSocket>& end : std::exchange(tunnels_, {})) {
        if (end) end->abort();
    }
}

// Joins a client socket to a new backend socket and copies bytes both ways without reading them.
// The opening holds the upgrade request already taken from the client, which the backend still has
// to see.
void RecordingProxy::tunnel(QTcpSocket* client, const QByteArray& opening) {
    ++realtimeOpened_;
    // Stops handle() from taking further bytes of this connection as HTTP requests.
    QObject::disconnect(client, &QTcpSocket::readyRead, nullptr, nullptr);
    // As a child of the client socket, the backend end is deleted along with it.
    auto* server = new QTcpSocket(client);
    tunnels_ << QPointer<QTcpSocket>(client) << QPointer<QTcpSocket>(server);
    // Slots run in the order they were connected, so the upgrade request is written before the
    // later connected handler sends the bytes that came after it.
    QObject::connect(server, &QTcpSocket::connected, server,
                     [server, opening] { server->write(opening); });
    QObject::connect(server, &QTcpSocket::readyRead, client,
                     [client, server] { client->write(server->readAll()); });
    // Until the backend end is connected, the bytes are left in the client's own buffer; the next
    // handler sends them on.
    QObject::connect(client, &QTcpSocket::readyRead, server, [client, server] {
        if (server->state() == QAbstractSocket::ConnectedState) server->write(client->readAll());
    });
    QObject::connect(server, &QTcpSocket::connected, server, [client, server] {
        if (client->bytesAvailable() > 0) server->write(client->readAll());
    });
    QObject::connect(server, &QTcpSocket::disconnected, client, [client] { client->abort(); });
    QObject::connect(server, &QTcpSocket::errorOccurred, client, [client] { client->abort(); });
    QObject::connect(client, &QTcpSocket::disconnected, server, [server] { server->abort(); });
    server->connectToHost(QHostAddress::LocalHost, realtimePort_);
}

QString RecordingProxy::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

// Clients now get connection refused, and open tunnels break. Plain requests already accepted are
// not cut off.
void RecordingProxy::down() {
    server_.close();
    cutRealtime();
}

// Gives false if the old port cannot be bound again, for instance because another process took it.
bool RecordingProxy::up() {
    return server_.listen(QHostAddress::LocalHost, port_);
}

// Returns copies, so a request still in flight keeps its old status in the result. Call again to
// see the answer.
QList<Seen> RecordingProxy::to(const QByteArray& path) const {
    QList<Seen> out;
    for (const Seen& s : seen_) {
        if (s.path() == path) out.append(s);
    }
    return out;
}

void RecordingProxy::accept() {
    // One newConnection signal can stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto* buffer = new QByteArray;
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket, buffer] { handle(socket, buffer); });
        // The buffer belongs to the connection and is freed when it closes; the socket is deleted
        // later because it is still emitting this signal.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    }
}

// Runs on every readyRead and returns until the whole request is there. If the blank line starts
// at byte 100 and Content-Length is 20, it waits for 100 + 4 + 20 = 124 bytes.
void RecordingProxy::handle(QTcpSocket* socket, QByteArray* buffer) {
    *buffer += socket->readAll();
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0) return;
    Seen seen;
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    seen.method = first.value(0);
    seen.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            seen.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
    }
    // Upgrades leave before seen_ is touched, so they show up only in the count of opened tunnels.
    if (seen.headers.value("upgrade").toLower() == "websocket") {
        const QByteArray opening = *buffer;
        buffer->clear();
        tunnel(socket, opening);
        return;
    }
    // A missing Content-Length converts to 0, so the request counts as having no body.
    const qsizetype length = seen.headers.value("content-length").toLongLong();
    if (buffer->size() < end + 4 + length) return;
    seen.body = buffer->mid(end + 4, length);
    seen.at = RunLoop::uptime();
    buffer->clear();
    seen_.append(seen);

    // The answer comes later, when seen_ may have grown and moved its elements or been replaced.
    // So the entry is found by index, and only if the generation is still the same.
    const qsizetype index = seen_.size() - 1;
    const quint64 generation = generation_;
    QPointer<QTcpSocket> target(socket);
    // Fills in the record even when the client has gone away, then answers if the socket still
    // exists.
    const auto respond = [this, target, index, generation](const Canned& reply) {
        if (generation == generation_ && index < seen_.size()) {
            seen_[index].status = reply.status;
            seen_[index].response = reply.body;
        }
        if (!target) return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
        if (!reply.contentType.isEmpty()) head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) +
                "\r\nConnection: close\r\n\r\n";
        target->write(head + reply.body);
        // Closes only after the pending bytes are written, unlike abort(), which would drop them.
        target->disconnectFromHost();
    };
    // A canned answer never reaches the backend, and hold and loseAnswer are not asked. An empty
    // result lets the request through.
    if (answer) {
        if (auto canned = answer(seen)) {
            respond(*canned);
            return;
        }
    }
    // Both are decided as the request arrives, so changing the hooks later does not affect
    // requests in flight. If both match, losing wins.
    const bool holdIt = hold && hold(seen);
    const bool loseIt = loseAnswer && loseAnswer(seen);
    QNetworkRequest forward(QUrl::fromEncoded(backend_.toUtf8() + seen.target));
    // These three headers describe the connection from client to proxy; Qt sets its own for the
    // one to the backend.
    for (auto it = seen.headers.begin(); it != seen.headers.end(); ++it) {
        if (it.key() == "host" || it.key() == "connection" || it.key() == "content-length")
            continue;
        forward.setRawHeader(it.key(), it.value());
    }
    QNetworkReply* reply = seen.body.isEmpty()
                               ? network_.sendCustomRequest(forward, seen.method)
                               : network_.sendCustomRequest(forward, seen.method, seen.body);
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [this, reply, respond, target, holdIt, loseIt] {
            reply->deleteLater();
            Canned out;
            out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            out.body = reply->readAll();
            out.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            // Without an HTTP answer, as when the backend refuses the connection, the status
            // attribute is missing and reads 0. The client gets a 502 instead.
            if (out.status == 0) out.status = 502;
            // The backend has handled the request, but the client sees its connection break. The
            // record gets no status or response.
            if (loseIt) {
                if (target) target->abort();
                return;
            }
            if (holdIt) {
                // The closure keeps its own copy of the answer, since the reply will be deleted
                // before release() runs.
                held_.append([respond, out] { respond(out); });
                return;
            }
            respond(out);
        });
}

namespace {

// Blocks until the reply is finished while still serving events. The status is 0 if no HTTP answer
// came.
QPair<int, QByteArray> send(const QString& url, const QByteArray& method, const QByteArray& body,
                            const QList<QPair<QByteArray, QByteArray>>& headers) {
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    QNetworkReply* reply = network->sendCustomRequest(request, method, body);
    waitUntil([reply] { return reply->isFinished(); });
    const QPair<int, QByteArray> out{
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return out;
}

// Anything but a 200 gives no session; fields missing from a 200 become empty strings.
std::optional<DirectSession> sessionFrom(const QPair<int, QByteArray>& reply) {
    if (reply.first != 200) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(reply.second).object();
    return DirectSession{o.value("user").toObject().value("id").toString(),
                         o.value("access_token").toString(), o.value("refresh_token").toString()};
}

}  // namespace

// A failed sign-up gives a session with empty fields, so the failure shows in the calls made with
// it.
DirectSession signUpDirectly(const QString& backend) {
    return sessionFrom(send(backend + "/auth/v1/signup", "POST", "{}",
                            {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}}))
        .value_or(DirectSession{});
}

std::optional<DirectSession> refreshDirectly(const QString& backend, const QString& refreshToken) {
    return sessionFrom(send(backend + "/auth/v1/token?grant_type=refresh_token", "POST",
                            Json::serialize(QJsonObject{{"refresh_token", refreshToken}}),
                            {{"apikey", kKey.toUtf8()}, {"Content-Type", "application/json"}}));
}

QPair<int, QByteArray> callDirectly(const QString& backend, const DirectSession& user,
                                    const QByteArray& method, const QString& path,
                                    const QJsonObject& body) {
    return send(backend + path, method, Json::serialize(body),
                {{"apikey", kKey.toUtf8()},
                 {"Authorization", "Bearer " + user.access.toUtf8()},
                 {"Content-Type", "application/json"}});
}

// Creates the couple through the client under test and joins it as a fresh user who has no client.
// It uses EXPECT because ASSERT needs a function returning void; after a failure it carries on and
// may return an empty string.
QString pairWithPartner(CoupleCloud& cloud, const QString& backend, const QString& partnerName) {
    const CloudRequest create{.method = "POST",
                              .path = "/rest/v1/rpc/create_couple",
                              .body = QJsonObject{{"p_name", "Ada"}}};
    const auto code = await(cloud.request(create));
    EXPECT_TRUE(code.ok()) << code.error().text().toStdString();
    const DirectSession partner = signUpDirectly(backend);
    const auto joined = callDirectly(
        backend, partner, "POST", "/rest/v1/rpc/join_couple",
        {{"p_code", Json::parse(code.ok() ? *code : "").value_or(QJsonValue()).toString()},
         {"p_name", partnerName}});
    EXPECT_EQ(joined.first, 200) << joined.second.constData();
    return Json::parse(joined.second).value_or(QJsonValue()).toString();
}

// Must run before SetUp, which fails the test when there is no backend.
void CloudFixture::startBackend(const QStringList& args) {
    backend_ = std::make_unique<BackendProcess>(args);
    ASSERT_TRUE(backend_->start()) << "zinvo-backend did not start";
}

void CloudFixture::SetUp() {
    ASSERT_TRUE(backend_) << "the suite starts a backend";
    static int profile = 0;
    // Settings and files are per process; a prefix per test keeps tests apart.
    Storage::prefix() = QStringLiteral("p%1.").arg(++profile);
    proxy = std::make_unique<RecordingProxy>(backend_->address());
    cloud = newClient();
}

void CloudFixture::TearDown() {
    cloud.reset();
    proxy.reset();
    CloudTest::active() = false;
}

// Each client is separate but goes through the same proxy, so their requests land in one record.
std::unique_ptr<CoupleCloud> CloudFixture::newClient() {
    return std::make_unique<CoupleCloud>(CloudBackend{proxy->address(), kKey});
}

void CloudFixture::writeSession(const CloudSession& session) {
    SessionStore::save(session);
}

}  // namespace cloudtest

namespace cloudtest {

// Registers four shared states, each as callbacks that read and write this object. They hold its
// address, so it must not move or go away while the states are in use.
void FakeStores::share(SharedStates& states) {
    // The hooks are looked up on each call, so a test can set or clear them after share().
    states.add(GamesSync::of([this] { return gamesFrom ? gamesFrom() : gamesState; },
                             [this](const GamesState& state) {
                                 return gamesTo ? gamesTo(state) : gamesState.merge(state);
                             }));
    states.add(GoalsSync::of([this] { return goalList; },
                             [this](const QList<Goal>& goals) { goalList = goals; }));
    states.add(ListSync::of(
        [this] {
            return ListState{items, removedItems};
        },
        [this](const ListState& list) {
            items = list.items;
            removedItems = list.removed;
        }));
    states.add(CountdownSync::of([this] { return countdownState; },
                                 [this](const CountdownState& state) {
                                     // Reports true only for a changed state that has a countdown.
                                     // Receiving the same state again, or one whose countdown was
                                     // removed, gives false.
                                     if (state == countdownState) return false;
                                     countdownState = state;
                                     return state.countdown.has_value();
                                 },
                                 [this]() -> std::optional<QString> {
                                     if (!countdownState.countdown) return std::nullopt;
                                     return countdownState.countdown->title;
                                 },
                                 [this](const QString& text) { announced << text; }));
}

// The name prefix and folder keep two peers apart within one process. No client exists until
// launch().
Peer::Peer(const QString& name, const QString& folder, const QString& backend)
    : name(name), profile{name + ".", folder}, proxy(std::make_unique<RecordingProxy>(backend)) {
    stores.share(states);
}

Peer::~Peer() {
    quit();
}

// CloudSync was built on a reference to the client, so it goes first. A second call finds both
// pointers null and does nothing.
void Peer::quit() {
    sync.reset();
    if (cloud) cloud->disconnect();
    cloud.reset();
}

// Also serves as a restart: the old client goes, while stores, profile and the collected events
// stay. The callbacks are set before start() so that no early event is missed.
void Peer::launch() {
    quit();
    cloud = std::make_unique<CoupleCloud>(CloudBackend{proxy->address(), kKey}, profile);
    sync = std::make_unique<CloudSync>(*cloud, states);
    CoupleCloud* client = cloud.get();
    CloudSync* shared = sync.get();
    cloud->onEvent = [this, client, shared](const CloudEvent& event) {
        events << event;
        // Grows in step with events, so entry i tells which event ID the client had stored when
        // event i arrived.
        storedAtArrival << client->lastEventID();
        // A sync event names one changed key in its text, and only that key is pulled.
        if (event.kind == EventKind::sync && event.payload.text) shared->pull(*event.payload.text);
        if (takeAttachments && event.photoPath) {
            client->takePhoto(*event.photoPath)
                .then([this, id = event.id](std::optional<QByteArray> data) { taken[id] = data; });
        }
    };
    cloud->onConnected = [shared] { return shared->pullAll(); };
    cloud->onPartnerLeft = [this] { ++partnerLeftCalls; };
    cloud->start();
}

QStringList Peer::kinds() const {
    QStringList out;
    for (const CloudEvent& e : events) out << EventKinds::wire(e.kind);
    return out;
}

// An event without text adds an empty string, so the size of the result equals the number of
// events of that kind.
QStringList Peer::texts(const QString& kind) const {
    QStringList out;
    for (const CloudEvent& e : events) {
        if (EventKinds::wire(e.kind) == kind) out << e.payload.text.value_or(QString());
    }
    return out;
}

void CloudPairFixture::SetUp() {
    backend = std::make_unique<BackendProcess>();
    ASSERT_TRUE(backend->start()) << "zinvo-backend did not start";
    // Virtual time from the real now, so dates made here and the backend's
    // timestamps can be compared.
    RunLoop::useVirtualTime(QDateTime::currentDateTimeUtc());
    folders = std::make_unique<QTemporaryDir>();
    // The counter gives each test new profile names, A1 and B1, then A2 and B2, so nothing stored
    // under an earlier name is picked up.
    static int run = 0;
    ++run;
    a = std::make_unique<Peer>(QStringLiteral("A%1").arg(run), folders->filePath("a"),
                               backend->address());
    b = std::make_unique<Peer>(QStringLiteral("B%1").arg(run), folders->filePath("b"),
                               backend->address());
}

// The peers quit while the backend and virtual time are still in place; real time returns only
// after that.
void CloudPairFixture::TearDown() {
    a.reset();
    b.reset();
    backend.reset();
    RunLoop::useRealTime();
    CloudTest::active() = false;
}

// Steps virtual time and lets real network work run after each step. With limit 10 and step 1 it
// advances at most 10 times and checks once more after the last step before giving up.
bool CloudPairFixture::advanceUntil(const std::function<bool()>& done, double limit, double step) {
    for (double spent = 0; !done(); spent += step) {
        if (spent >= limit) return false;
        RunLoop::advance(step);
        waitUntil(done, 20);
    }
    return true;
}

void StoresExchangeFixture::SetUp() {
    CloudPairFixture::SetUp();
    GameStore::announcer() = [this](const QString& text) { announced << text; };
}

void StoresExchangeFixture::TearDown() {
    CloudPairFixture::TearDown();
    // The announcer is global and captures this fixture, so it must be cleared before the fixture
    // dies. Doing it last still catches what the peers announce while quitting.
    GameStore::announcer() = nullptr;
}

// Moves time by 1 before the first check, so the wait can cover up to 11 in all.
bool StoresExchangeFixture::synced(const std::function<bool()>& done) {
    RunLoop::advance(1);
    return advanceUntil(done, 10);
}

// Brings both peers from unpaired to paired with nothing left to send. The ASSERTs end only this
// function, not the test that called it.
void CloudPairFixture::pair() {
    // Each side deals its memory cards at random; two different deals under
    // one revision go back and forth until both keep one, announcing each
    // round to the partner. One deal on both keeps pairing free of that.
    b->stores.gamesState = a->stores.gamesState.swapped();
    a->launch();
    b->launch();
    ASSERT_TRUE(until([&] { return a->cloud->status() == CoupleCloud::Status::unpaired(); }));
    ASSERT_TRUE(until([&] { return b->cloud->status() == CoupleCloud::Status::unpaired(); }));
    const auto code = await(a->cloud->createInvite("Ada"));
    ASSERT_TRUE(code.ok()) << code.error().text().toStdString();
    // The code goes in as a lower-cased link with a trailing slash, so join() must also accept
    // that form.
    const auto joined =
        await(b->cloud->join(CloudConfig::inviteLink(*code).toLower() + "/", "Bora"));
    ASSERT_TRUE(joined.ok()) << joined.error().text().toStdString();
    RunLoop::advance(4);
    ASSERT_TRUE(until([&] {
        return a->cloud->isPaired() && a->cloud->inStep() && b->cloud->inStep() &&
               a->cloud->pendingCount() == 0 && b->cloud->pendingCount() == 0;
    }));
    // The joiner found no shared state and uploaded its own; the creator
    // pulls each key it announced.
    if (b->cloud->isCreator() != false) return;
    // Four sync events match the four states from share(). Requests count only once answered, when
    // their status is no longer 0. The event count must be exactly four, so an extra announcement
    // would make this wait fail.
    ASSERT_TRUE(until([&] {
        int pulled = 0;
        for (const Seen& s : a->proxy->to("/rest/v1/shared_state")) pulled += s.status != 0;
        return a->texts("sync").size() == 4 && pulled >= 8;
    }));
    settle();
}

}  // namespace cloudtest
