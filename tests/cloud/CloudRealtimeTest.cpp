// The realtime channel against a scripted server: what the client sends, how
// it reads what comes back, and its reconnection back-off on virtual time.
// Requests still go to the real backend.
#include "CloudHarness.h"

#include "platform/Json.h"
#include "platform/RunLoop.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace cloudtest;

namespace {

// A websocket server that records every text frame and lets the test answer.
class ScriptedRealtime {
  public:
    ScriptedRealtime() : server_("scripted", QWebSocketServer::NonSecureMode) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                sockets_ << socket;
                QObject::connect(socket, &QWebSocket::textMessageReceived,
                                 [this](const QString& text) {
                                     frames << Json::parse(text.toUtf8())->toObject();
                                 });
            }
        });
    }
    ~ScriptedRealtime() { qDeleteAll(sockets_); }

    quint16 port() const { return server_.serverPort(); }
    int connections() const { return int(sockets_.size()); }
    QWebSocket& current() { return *sockets_.last(); }
    void send(const QJsonObject& frame) {
        current().sendTextMessage(QString::fromUtf8(Json::serialize(frame)));
    }
    QList<QJsonObject> framesOf(const QString& event) const {
        QList<QJsonObject> out;
        for (const QJsonObject& f : frames) {
            if (f["event"] == event) out << f;
        }
        return out;
    }

    QList<QJsonObject> frames;

  private:
    QWebSocketServer server_;
    QList<QWebSocket*> sockets_;
};

class CloudRealtime : public CloudFixture {
  protected:
    static void SetUpTestSuite() { startBackend({}); }
    static void TearDownTestSuite() { stopBackend(); }

    void SetUp() override {
        CloudFixture::SetUp();
        RunLoop::useVirtualTime(QDateTime::currentDateTimeUtc());
        proxy->tunnelRealtimeTo(server.port());
        couple = pairWithPartner(*cloud, backendAddress(), "Bora");
        refBefore = cloud->ref();
        await(cloud->refresh());
        ASSERT_TRUE(cloud->isPaired());
        ASSERT_TRUE(until([&] { return !server.framesOf("phx_join").isEmpty(); }));
    }
    void TearDown() override {
        cloud->disconnect();
        CloudFixture::TearDown();
        RunLoop::useRealTime();
    }
    static bool until(const std::function<bool()>& done) { return waitUntil(done); }
    static void settle() {
        waitUntil([] { return false; }, 100);
    }

    QString topic() const { return "realtime:couple-" + couple; }
    QJsonObject reply(const QString& onTopic, const QString& status) const {
        return {{"topic", onTopic},
                {"event", "phx_reply"},
                {"payload", QJsonObject{{"status", status}, {"response", QJsonObject()}}},
                {"ref", "2"}};
    }

    ScriptedRealtime server;
    QString couple;
    int refBefore = 0;
};

TEST_F(CloudRealtime, TheJoinHeartbeatAndNewTokensShareOneCounter) {
    const QJsonObject expected{
        {"topic", topic()},
        {"event", "phx_join"},
        {"ref", QString::number(refBefore + 1)},
        {"join_ref", "1"},
        {"payload",
         QJsonObject{{"config",
                      QJsonObject{{"broadcast", QJsonObject{{"self", false}}},
                                  {"presence", QJsonObject{{"key", ""}}},
                                  {"postgres_changes",
                                   QJsonArray{QJsonObject{{"event", "INSERT"},
                                                          {"schema", "public"},
                                                          {"table", "events"},
                                                          {"filter", "couple_id=eq." + couple}}}}}},
                     {"access_token", cloud->session()->accessToken}}}};
    EXPECT_EQ(server.framesOf("phx_join"), QList<QJsonObject>{expected});

    RunLoop::advance(24.9);
    settle();
    EXPECT_TRUE(server.framesOf("heartbeat").isEmpty());
    RunLoop::advance(0.1);
    ASSERT_TRUE(until([&] { return server.framesOf("heartbeat").size() == 1; }));
    EXPECT_EQ(server.framesOf("heartbeat")[0],
              (QJsonObject{{"topic", "phoenix"},
                           {"event", "heartbeat"},
                           {"payload", QJsonObject()},
                           {"ref", QString::number(refBefore + 2)}}));

    // A 401 renews the session; the new token goes down the open channel.
    bool refuse = true;
    proxy->answer = [&](const Seen& s) -> std::optional<Canned> {
        if (s.path() != "/rest/v1/members" || !std::exchange(refuse, false)) return std::nullopt;
        return Canned{401, R"({"message":"JWT expired"})"};
    };
    proxy->clear();
    ASSERT_TRUE(await(cloud->request({.path = "/rest/v1/members?select=user_id"})).ok());
    ASSERT_EQ(proxy->to("/auth/v1/token").size(), 1);
    ASSERT_TRUE(until([&] { return server.framesOf("access_token").size() == 1; }));
    EXPECT_EQ(
        server.framesOf("access_token")[0],
        (QJsonObject{{"topic", topic()},
                     {"event", "access_token"},
                     {"payload", QJsonObject{{"access_token", cloud->session()->accessToken}}},
                     {"ref", QString::number(refBefore + 3)}}));
    EXPECT_EQ(server.connections(), 1);
}

// Every wait lies between half and all of its length: a wait of 2 s at most
// through the first five minutes of an outage, then growing to a minute.
TEST_F(CloudRealtime, DropsBackOffWithJitterBrieflyThenToSixtyUntilAJoinIsAcknowledged) {
    // Each way the server or the network can end the channel counts.
    const std::function<void()> drops[] = {
        [&] { server.current().close(); },
        [&] {
            server.send({{"topic", topic()}, {"event", "phx_close"}, {"payload", QJsonObject()}});
        },
        [&] {
            server.send({{"topic", "phoenix"}, {"event", "phx_error"}, {"payload", QJsonObject()}});
        },
        [&] { proxy->cutRealtime(); },
    };
    const auto reconnectsAfter = [&](double seconds) {
        const int before = server.connections();
        RunLoop::advance(seconds / 2 - 0.01);
        settle();
        if (server.connections() != before) return false;
        RunLoop::advance(seconds / 2 + 0.01);
        // The server counts a connection at its handshake, before the client's
        // join can have arrived; dropping earlier would cut the join off.
        return until([&] {
            return server.connections() == before + 1 &&
                   server.framesOf("phx_join").size() == before + 1;
        });
    };

    // Every closing of the channel announces `live` (false) once.
    int closed = 0;
    QObject::connect(cloud.get(), &CoupleCloud::liveChanged, [&] { closed += !cloud->live(); });
    const auto dropped = [&](int before) { return until([&] { return closed > before; }); };

    int drop = 0;
    const auto dropAndReconnect = [&](double delay) {
        SCOPED_TRACE(delay);
        const int before = closed;
        drops[drop++ % 4]();
        ASSERT_TRUE(dropped(before));
        ASSERT_TRUE(reconnectsAfter(delay));
    };
    for (double delay : {0.5, 1.0, 2.0, 2.0, 2.0}) dropAndReconnect(delay);
    // Five minutes into the outage (the last socket open, never joined).
    RunLoop::advance(300);
    for (double delay : {2, 4, 8, 16, 32, 60, 60}) dropAndReconnect(delay);

    // An acknowledged join ends the outage.
    ASSERT_TRUE(until([&] { return server.framesOf("phx_join").size() == 13; }));
    server.send(reply(topic(), "ok"));
    ASSERT_TRUE(until([&] { return cloud->live(); }));
    EXPECT_EQ(cloud->reconnectDelay(), 0.5);
    int before = closed;
    server.current().close();
    ASSERT_TRUE(dropped(before));
    ASSERT_TRUE(reconnectsAfter(0.5));

    // A reconnection whose wait ends after the pair ended opens nothing.
    before = closed;
    server.current().close();
    ASSERT_TRUE(dropped(before));
    EXPECT_EQ(cloud->reconnectDelay(), 2);
    const Task<void> leaving = cloud->leave();
    while (!leaving.done()) {
        RunLoop::advance(0.1);
        waitUntil([&] { return leaving.done(); }, 20);
    }
    ASSERT_FALSE(cloud->isPaired());
    const int connections = server.connections();
    RunLoop::advance(60);
    settle();
    EXPECT_EQ(server.connections(), connections);
}

TEST_F(CloudRealtime, RepliesAndRowsAreReadForThisPairOnly) {
    QList<CloudEvent> events;
    cloud->onEvent = [&](const CloudEvent& e) { events << e; };

    // Acknowledgements of anything else leave the channel not live.
    server.send(reply("realtime:couple-someone-else", "ok"));
    server.send(reply("phoenix", "ok"));
    server.current().sendBinaryMessage("\x01\x02");
    server.current().sendTextMessage("not json");
    testing::internal::CaptureStdout();
    server.send(reply(topic(), "error"));
    settle();
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(printed.startsWith("realtime join error: {")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("\"status\":\"error\"")) << printed.toStdString();
    EXPECT_FALSE(cloud->live());
    EXPECT_EQ(cloud->reconnectDelay(), 0.5);  // not dropped either

    server.send(reply(topic(), "ok"));
    ASSERT_TRUE(until([&] { return cloud->inStep(); }));

    const auto row = [&](qint64 id, const QString& pair, const QString& kind) {
        const QJsonObject record{{"id", id},
                                 {"couple_id", pair},
                                 {"sender", "partner"},
                                 {"kind", kind},
                                 {"payload", "not an object"}};
        const QJsonObject data{{"record", record}};
        return QJsonObject{{"topic", topic()},
                           {"event", "postgres_changes"},
                           {"payload", QJsonObject{{"data", data}}}};
    };
    const qint64 next = cloud->lastEventID() + 1;
    server.send(row(next, "another-pair", "knock"));
    server.send(row(next + 1, couple, "heart"));
    // A kind from a newer build is seen, and handed to nobody.
    server.send(row(next + 2, couple, "dance"));
    ASSERT_TRUE(until([&] { return cloud->lastEventID() == next + 2; }));
    settle();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0], (CloudEvent{.id = next + 1, .kind = EventKind::heart}));  // no payload
}

// Long rows read in one go are handled a few per turn of the loop, in order,
// so that the loop answers the user between them.
TEST_F(CloudRealtime, ABurstOfSlowRowsLetsTheLoopTurnBetweenThem) {
    server.send(reply(topic(), "ok"));
    ASSERT_TRUE(until([&] { return cloud->inStep(); }));

    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start(0);
    QList<std::pair<qint64, int>> seen;  // each row's id and the turns before it
    cloud->onEvent = [&](const CloudEvent& e) {
        seen.append({e.id, turns});
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < 25) {
        }
    };
    const qint64 first = cloud->lastEventID() + 1;
    for (qint64 id = first; id < first + 4; ++id) {
        const QJsonObject record{{"id", id},
                                 {"couple_id", couple},
                                 {"sender", "partner"},
                                 {"kind", "heart"},
                                 {"payload", QJsonObject()}};
        server.send({{"topic", topic()},
                     {"event", "postgres_changes"},
                     {"payload", QJsonObject{{"data", QJsonObject{{"record", record}}}}}});
    }
    ASSERT_TRUE(until([&] { return seen.size() == 4; }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].first, first + i);
        if (i > 0) {
            EXPECT_GT(seen[i].second, seen[i - 1].second) << "row " << i;
        }
    }
}

}  // namespace
