#include "BackendHarness.h"

#include <QDateTime>
#include <QTimer>

using namespace backendtest;

namespace {

class BackendRealtime : public BackendFixture {};

bool isChange(const QJsonObject& m) { return m.value("event").toString() == "postgres_changes"; }
QJsonObject recordOf(const QJsonObject& m) {
    return m.value("payload").toObject().value("data").toObject().value("record").toObject();
}

}  // namespace

TEST_F(BackendRealtime, JoinsAreCheckedAndAnswered) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    const User loner = client.signUp();
    const QJsonObject expiredClaims{{"sub", pair.creator.id},
                                    {"exp", QDateTime::currentSecsSinceEpoch() - 5}};
    const QString expired = QString::fromUtf8(signToken(server().dataDir(), expiredClaims));

    struct Row {
        const char* name;
        QString topicCouple;
        QString token;
        QString filterCouple;
        const char* status;
    };
    const QList<Row> rows{
        {"member of the pair", pair.coupleId, pair.creator.access, pair.coupleId, "ok"},
        {"partner too", pair.coupleId, pair.joiner.access, pair.coupleId, "ok"},
        {"member of another pair", pair.coupleId, other.creator.access, pair.coupleId, "error"},
        {"user without a pair", pair.coupleId, loner.access, pair.coupleId, "error"},
        {"expired token", pair.coupleId, expired, pair.coupleId, "error"},
        {"no token", pair.coupleId, QString(), pair.coupleId, "error"},
        {"filter names another pair", pair.coupleId, pair.creator.access, other.coupleId, "error"},
        {"topic of another pair", other.coupleId, pair.creator.access, other.coupleId, "error"},
    };
    for (const Row& row : rows) {
        RealtimeClient socket(server().address());
        ASSERT_TRUE(socket.isOpen()) << row.name;
        const QJsonObject reply = socket.join(row.topicCouple, row.token, row.filterCouple);
        EXPECT_EQ(reply.value("status").toString(), row.status) << row.name;
    }

    RealtimeClient bare(server().address());
    QJsonObject withoutChanges = joinMessage(pair.coupleId, pair.creator.access, pair.coupleId, 7);
    QJsonObject payload = withoutChanges.value("payload").toObject();
    payload.insert("config", QJsonObject{});
    withoutChanges.insert("payload", payload);
    bare.send(withoutChanges);
    const auto reply = bare.next([](const QJsonObject& m) { return m.value("ref").toString() == "7"; });
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("payload").toObject().value("status").toString(), "error");
}

TEST_F(BackendRealtime, InsertsReachEveryJoinedSocketOfThePairInIdOrder) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    RealtimeClient creator(server().address());
    RealtimeClient joiner(server().address());
    RealtimeClient stranger(server().address());
    ASSERT_EQ(creator.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(joiner.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");
    ASSERT_EQ(stranger.join(other.coupleId, other.creator.access).value("status").toString(), "ok");

    constexpr int kCount = 20;
    for (int i = 0; i < kCount; ++i) {
        const User& sender = i % 3 ? pair.creator : pair.joiner;
        ASSERT_EQ(client.insertEvent(sender, pair.coupleId, "note", {{"text", QString::number(i)}}).status, 201);
    }
    for (RealtimeClient* socket : {&creator, &joiner}) {
        qint64 lastId = 0;
        for (int i = 0; i < kCount; ++i) {
            const auto change = socket->next(isChange);
            ASSERT_TRUE(change) << "push " << i << " missing";
            EXPECT_EQ(change->value("topic").toString(), "realtime:couple-" + pair.coupleId);
            const QJsonObject record = recordOf(*change);
            EXPECT_GT(record.value("id").toInteger(), lastId);
            lastId = record.value("id").toInteger();
            EXPECT_EQ(record.value("payload").toObject().value("text").toString(), QString::number(i));
            EXPECT_EQ(record.value("sender").toString(), (i % 3 ? pair.creator : pair.joiner).id);
            EXPECT_EQ(record.value("kind").toString(), "note");
            EXPECT_TRUE(record.contains("photo_path"));
        }
    }
    // The other pair's socket heard nothing; a heartbeat proves it is still served.
    stranger.send({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()}, {"ref", "hb"}});
    ASSERT_TRUE(stranger.next([](const QJsonObject& m) { return m.value("ref").toString() == "hb"; }));
    EXPECT_FALSE(stranger.next(isChange, 0));
}

TEST_F(BackendRealtime, HeartbeatsAndTokenRenewalsKeepTheChannel) {
    const Pair pair = client.pair();
    RealtimeClient socket(server().address());
    ASSERT_EQ(socket.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    socket.send({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()}, {"ref", "2"}});
    const auto beat = socket.next([](const QJsonObject& m) { return m.value("ref").toString() == "2"; });
    ASSERT_TRUE(beat);
    EXPECT_EQ(beat->value("topic").toString(), "phoenix");
    EXPECT_EQ(beat->value("event").toString(), "phx_reply");
    EXPECT_EQ(beat->value("payload").toObject().value("status").toString(), "ok");

    const auto renewed = client.refresh(pair.joiner.refresh);
    ASSERT_TRUE(renewed);
    // Also the form sent before any pair is known: the topic without an id.
    for (const QString& topic : {"realtime:couple-" + pair.coupleId, QString("realtime:couple-")}) {
        socket.send({{"topic", topic}, {"event", "access_token"},
                     {"payload", QJsonObject{{"access_token", renewed->access}}}, {"ref", "3"}});
    }
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    ASSERT_TRUE(socket.next(isChange));
    for (const QJsonObject& m : socket.pending()) {
        EXPECT_NE(m.value("payload").toObject().value("status").toString(), "error");
    }
}

TEST_F(BackendRealtime, LeavingClosesThePartnersChannel) {
    const Pair pair = client.pair();
    RealtimeClient creator(server().address());
    RealtimeClient joiner(server().address());
    ASSERT_EQ(creator.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(joiner.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    // What the leaving client does: a "left" event first, then the procedure.
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "left").status, 201);
    ASSERT_EQ(client.rpc(pair.creator, "leave_couple").status, 200);
    const auto left = joiner.next(isChange);
    ASSERT_TRUE(left);
    EXPECT_EQ(recordOf(*left).value("kind").toString(), "left");
    const auto close = joiner.next([](const QJsonObject& m) { return m.value("event").toString() == "phx_close"; });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->value("topic").toString(), "realtime:couple-" + pair.coupleId);
    EXPECT_TRUE(waitUntil([&] { return joiner.closed() && creator.closed(); }));

    // A fresh join on the dissolved pair is refused.
    RealtimeClient again(server().address());
    EXPECT_EQ(again.join(pair.coupleId, pair.joiner.access).value("status").toString(), "error");
}

class BackendIdleSockets : public BackendFixture {
protected:
    static void SetUpTestSuite() { startServer({"--socket-idle", "1"}); }
};

TEST_F(BackendIdleSockets, SilentSocketsAreClosedTalkingOnesKept) {
    const Pair pair = client.pair();
    RealtimeClient silent(server().address());
    RealtimeClient talking(server().address());
    ASSERT_EQ(silent.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(talking.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    int beats = 0;
    QTimer heart;
    QObject::connect(&heart, &QTimer::timeout, [&] {
        talking.send({{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()},
                      {"ref", QString::number(++beats)}});
    });
    heart.start(250);
    EXPECT_TRUE(waitUntil([&] { return silent.closed(); }, 3000));
    EXPECT_FALSE(talking.closed());
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    EXPECT_TRUE(talking.next(isChange));
}
