/*
 * Runs a backend server and checks over real sockets who may join a couple's channel, which
 * inserted rows are pushed to it, and when sockets or channels are closed. A typical test makes a
 * pair, joins with a member's access token, inserts a row over HTTP and waits for the matching
 * push. Tests that wait for a push first wait for the join's answer, since a row inserted earlier
 * could be missed without any fault. Suites that need other limits start the server with their own
 * options, and time limits are reached by moving the server's clock instead of sleeping.
 */
#include "BackendHarness.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using namespace backendtest;

namespace {

// Adds nothing to the fixture; the separate name keeps these tests apart from the suites further
// down that start the server with special limits.
class BackendRealtime : public BackendFixture {};

// Predicate for RealtimeClient::next. It fits the object frames of 1.0.0; in the array frames of
// 2.0.0 the event is found by position instead.
bool isChange(const QJsonObject& m) {
    return m.value("event").toString() == "postgres_changes";
}
// A missing level yields an empty object, so a malformed push ends in an empty record and fails
// the caller's comparison instead of crashing.
QJsonObject recordOf(const QJsonObject& m) {
    return m.value("payload").toObject().value("data").toObject().value("record").toObject();
}

// Keeps just the payload of the object message, because a 2.0.0 frame carries topic, event and
// refs as array elements of their own. Token and filter thus stay the same in both protocol
// versions.
QJsonObject joinPayload(const QString& coupleId, const QString& token) {
    return joinMessage(coupleId, token, coupleId, 1).value("payload").toObject();
}

// A websocket client written by hand on a TCP socket, so the test decides
// when (if ever) it reads.
class RawSocket {
  public:
    // Connects and upgrades before returning. Failure is not reported here: the head then stays
    // empty or holds another status, and upgraded() is false, so a test must check that first.
    explicit RawSocket(const QString& address) {
        const QUrl url(address);
        socket_.connectToHost(url.host(), quint16(url.port()));
        socket_.waitForConnected(kWaitMs);
        // The version asked for is 1.0.0, whose object frames are what joinMessage builds. The
        // accept header that answers the key is not checked, just the status line.
        socket_.write(
            "GET /realtime/v1/websocket?apikey=" + kKey.toUtf8() +
            "&vsn=1.0.0 HTTP/1.1\r\nHost: " + url.host().toUtf8() +
            "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        QByteArray head;
        waitUntil([&] {
            head += socket_.read(1);  // byte by byte: nothing after the head is taken
            // The state test ends the wait at once when the server hangs up instead of sending a
            // complete head.
            return head.endsWith("\r\n\r\n") || socket_.state() != QAbstractSocket::ConnectedState;
        });
        upgraded_ = head.startsWith("HTTP/1.1 101");
    }
    bool upgraded() const { return upgraded_; }
    // One masked text frame, as clients must send them.
    void sendText(const QByteArray& text) {
        // 0x81 is the final-fragment bit plus opcode 1, text. The explicit length makes this a
        // one-byte array.
        QByteArray frame("\x81", 1);
        // The high bit of the second byte says that the payload is masked, the low seven bits hold
        // its length. From 126 bytes on they hold 126 and the length follows in two bytes, high
        // byte first: 300 bytes give 0xFE 0x01 0x2C. The text must stay below 65536 bytes, as the
        // longer form is not written.
        if (text.size() < 126) {
            frame += char(0x80 | text.size());
        } else {
            frame += char(0x80 | 126);
            frame += char(text.size() >> 8);
            frame += char(text.size() & 0xff);
        }
        // The mask travels in the frame, so the server can undo the XOR and fixed bytes will do.
        // Byte i uses mask[i % 4]: 'A' (0x41) at index 0 goes out as 0x50.
        const char mask[4] = {0x11, 0x22, 0x33, 0x44};
        frame += QByteArray(mask, 4);
        for (qsizetype i = 0; i < text.size(); ++i) frame += char(text[i] ^ mask[i % 4]);
        socket_.write(frame);
        // Hands the frame to the kernel now, without waiting for the next pass of the event loop.
        socket_.flush();
    }
    // Reads whatever the server still sends until it hangs up.
    qint64 drain() {
        // Counts bytes of all kinds, not frames. A timeout also returns the count so far, so the
        // result alone does not tell that the server hung up.
        qint64 total = 0;
        waitUntil(
            [&] {
                total += socket_.readAll().size();
                return socket_.state() != QAbstractSocket::ConnectedState;
            },
            10000);
        // Bytes that came in together with the disconnect can still be read afterwards, hence one
        // last read.
        return total + socket_.readAll().size();
    }
    // Lets a test change the read buffer size, which is how it stops and resumes reading.
    QTcpSocket& socket() { return socket_; }

  private:
    QTcpSocket socket_;
    bool upgraded_ = false;
};

}  // namespace

TEST_F(BackendRealtime, Version2FramesAreArraysBothWaysAndPushesCarryColumns) {
    const Pair pair = client.pair();
    QWebSocket socket;
    QList<QJsonArray> received;
    // Text that is not a JSON array becomes an empty one. Its element 3 then reads as an empty
    // string, so take() passes over it.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [&](const QString& text) {
        received.append(QJsonDocument::fromJson(text.toUtf8()).array());
    });
    QString url = server().address();
    // The harness gives an http address, while QWebSocket wants the ws scheme.
    url.replace("http://", "ws://");
    socket.open(QUrl(url + "/realtime/v1/websocket?apikey=" + kKey + "&vsn=2.0.0"));
    ASSERT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    auto sendFrame = [&](const QJsonArray& frame) {
        socket.sendTextMessage(
            QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    };
    // Removes and returns the oldest frame with this event, leaving the others in order. Removal
    // matters because the join and the heartbeat are both answered by phx_reply: the second call
    // must not find the first answer again. On a timeout the array is empty, which the size checks
    // catch.
    auto take = [&](const QString& event) -> QJsonArray {
        QJsonArray found;
        waitUntil([&] {
            for (int i = 0; i < received.size(); ++i) {
                if (received[i].at(3).toString() == event) {
                    found = received.takeAt(i);
                    return true;
                }
            }
            return false;
        });
        return found;
    };
    const QString topic = "realtime:couple-" + pair.coupleId;
    // The order is join ref, ref, topic, event, payload. The first three must come back unchanged
    // in the reply.
    sendFrame({"1", "1", topic, "phx_join", joinPayload(pair.coupleId, pair.joiner.access)});
    const QJsonArray joined = take("phx_reply");
    ASSERT_EQ(joined.size(), 5);
    EXPECT_EQ(joined[0].toString(), "1");
    EXPECT_EQ(joined[1].toString(), "1");
    EXPECT_EQ(joined[2].toString(), topic);
    EXPECT_EQ(joined[4].toObject().value("status").toString(), "ok");

    // A heartbeat belongs to no channel, so its join ref is null, and the answer must carry null
    // as well instead of leaving the element out.
    sendFrame({QJsonValue::Null, "2", "phoenix", "heartbeat", QJsonObject()});
    const QJsonArray beat = take("phx_reply");
    EXPECT_EQ(beat[1].toString(), "2");
    EXPECT_TRUE(beat[0].isNull());

    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart", {{"text", "hi"}}).status,
              201);
    const QJsonArray push = take("postgres_changes");
    ASSERT_EQ(push.size(), 5);
    EXPECT_EQ(push[2].toString(), topic);
    const QJsonObject data = push[4].toObject().value("data").toObject();
    EXPECT_EQ(data.value("record").toObject().value("kind").toString(), "heart");
    // Joining name and type into one string lets a single comparison check names, types and column
    // order.
    QStringList columns;
    for (const QJsonValue& column : data.value("columns").toArray()) {
        columns.append(column.toObject().value("name").toString() + ":" +
                       column.toObject().value("type").toString());
    }
    EXPECT_EQ(columns, (QStringList{"id:int8", "couple_id:text", "sender:text", "kind:text",
                                    "payload:jsonb", "photo_path:text", "created_at:timestamptz"}));

    // The object frames of 1.0.0 carry the same columns.
    RealtimeClient v1(server().address());
    // This client joins after the first insert, so a second row is needed for it to have something
    // to receive.
    ASSERT_EQ(v1.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    const auto change = v1.next(isChange);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->value("payload")
                  .toObject()
                  .value("data")
                  .toObject()
                  .value("columns")
                  .toArray()
                  .size(),
              7);
}

TEST_F(BackendRealtime, AnUnknownProtocolVersionIsRefused) {
    QWebSocket socket;
    QString url = server().address();
    url.replace("http://", "ws://");
    bool closed = false;
    // Connected before open(), so that no disconnect can be missed. The test does not tell a
    // refused handshake from a socket closed right after it; either counts as refused.
    QObject::connect(&socket, &QWebSocket::disconnected, [&] { closed = true; });
    socket.open(QUrl(url + "/realtime/v1/websocket?apikey=" + kKey + "&vsn=9.9.9"));
    EXPECT_TRUE(waitUntil([&] { return closed; }));
}

TEST_F(BackendRealtime, ASubscriberThatNeverReadsIsClosedNotBufferedFor) {
    const Pair pair = client.pair();
    RawSocket silent(server().address());
    ASSERT_TRUE(silent.upgraded());
    silent.sendText(QJsonDocument(joinMessage(pair.coupleId, pair.joiner.access, pair.coupleId, 1))
                        .toJson(QJsonDocument::Compact));
    // From here on it reads nothing: what the kernel holds for it fills up.
    silent.socket().setReadBufferSize(1);
    // The baseline is taken before the first insert, so the difference covers what the pushes
    // leave in the server's memory.
    const qint64 before = residentKb(server().pid());
    // The text alone is 102400 bytes, large enough that a few rows exceed what socket buffers take
    // in and the server has to decide what to do with the rest.
    const QByteArray row =
        QJsonDocument(QJsonObject{{"couple_id", pair.coupleId},
                                  {"sender", pair.creator.id},
                                  {"kind", "note"},
                                  {"payload", QJsonObject{{"text", QString(100 * 1024, 'x')}}}})
            .toJson(QJsonDocument::Compact);
    // Content-Length counts the bytes of the serialized row; a wrong number would make the server
    // misread where the next request on this connection starts. The same bytes are sent for each
    // insert.
    const QByteArray insert =
        "POST /rest/v1/events HTTP/1.1\r\nHost: x\r\napikey: " + kKey.toUtf8() +
        "\r\nAuthorization: Bearer " + pair.creator.access.toUtf8() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(row.size()) +
        "\r\n\r\n" + row;
    constexpr int kInserts = 150;  // about 30 MB of pushes in all
    // Sent on one connection, each as the last is answered: pipelined deep,
    // they would wait on each other and be refused as a queue.
    const QUrl url(server().address());
    QTcpSocket writer;
    writer.connectToHost(url.host(), quint16(url.port()));
    ASSERT_TRUE(writer.waitForConnected(kWaitMs));
    QByteArray answers;
    int sent = 0;
    // Both counters start at 0, so the first pass sends the first row. After that a new row goes
    // out when the number of answers has caught up with the number sent. The wait ends when all
    // rows are accepted, or early once there are more answers than 201s, because then an insert
    // was refused.
    waitUntil(
        [&] {
            answers += writer.readAll();
            const int answered = int(answers.count("HTTP/1.1 "));
            if (answered == sent && sent < kInserts) {
                writer.write(insert);
                ++sent;
            }
            return answers.count("HTTP/1.1 201") == kInserts ||
                   answered > answers.count("HTTP/1.1 201");
        },
        20000);
    // The stuck subscriber must not make the writer's inserts fail or stall.
    ASSERT_EQ(answers.count("HTTP/1.1 201"), kInserts);
    const qint64 grown = residentKb(server().pid()) - before;
    std::cout << "server memory grew by " << grown / 1024 << " MB over " << kInserts
              << " pushes of 200 KB\n";
    // Both sides are in KB, so the limit is 12 MB. Keeping the roughly 30 MB of pushes for the
    // silent socket would go well beyond it.
    EXPECT_LT(grown, 12 * 1024);
    // Zero means no limit in Qt, so drain() can now take everything that was held back.
    silent.socket().setReadBufferSize(0);
    // The bound is 150 * 102400 = 15360000 bytes, the texts of all rows without any framing.
    // Receiving less shows that the server gave up part way.
    EXPECT_LT(silent.drain(), qint64(kInserts) * 100 * 1024) << "the server kept writing to it";
}

TEST_F(BackendRealtime, JoinsAreCheckedAndAnswered) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    const User loner = client.signUp();
    // The subject is a real member of the pair, so the refusal should rest on the expiry, which
    // passed 5 seconds ago.
    const QJsonObject expiredClaims{{"sub", pair.creator.id},
                                    {"exp", QDateTime::currentSecsSinceEpoch() - 5}};
    const QString expired = QString::fromUtf8(signToken(server().dataDir(), expiredClaims));

    // Topic and filter are separate fields so that a row can make them disagree. The name appears
    // in failure messages to tell the rows apart.
    struct Row {
        const char* name;
        QString topicCouple;
        QString token;
        QString filterCouple;
        const char* status;
    };
    // The two accepted rows show that the pair and its tokens work, which gives the refusals below
    // their meaning. Of the last two rows, one changes the filter alone, the other topic and
    // filter together, both with a valid token of the first pair.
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
        // A new socket for each row, so that an earlier join or refusal cannot influence the next
        // answer.
        RealtimeClient socket(server().address());
        ASSERT_TRUE(socket.isOpen()) << row.name;
        const QJsonObject reply = socket.join(row.topicCouple, row.token, row.filterCouple);
        EXPECT_EQ(reply.value("status").toString(), row.status) << row.name;
    }

    RealtimeClient bare(server().address());
    // The token and topic are valid here; the emptied config, which no longer asks for any
    // changes, is what must be refused. QJson values are copies, so the edited payload has to be
    // put back into the message.
    QJsonObject withoutChanges = joinMessage(pair.coupleId, pair.creator.access, pair.coupleId, 7);
    QJsonObject payload = withoutChanges.value("payload").toObject();
    payload.insert("config", QJsonObject{});
    withoutChanges.insert("payload", payload);
    bare.send(withoutChanges);
    const auto reply =
        bare.next([](const QJsonObject& m) { return m.value("ref").toString() == "7"; });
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
        // The joiner sends rows 0, 3, 6 up to 18, seven in all, and the creator the other
        // thirteen. The check below repeats this rule to know the expected sender.
        const User& sender = i % 3 ? pair.creator : pair.joiner;
        ASSERT_EQ(client.insertEvent(sender, pair.coupleId, "note", {{"text", QString::number(i)}})
                      .status,
                  201);
    }
    // The creator's socket is checked as well: members also get pushes for rows they inserted
    // themselves.
    for (RealtimeClient* socket : {&creator, &joiner}) {
        qint64 lastId = 0;
        for (int i = 0; i < kCount; ++i) {
            const auto change = socket->next(isChange);
            ASSERT_TRUE(change) << "push " << i << " missing";
            EXPECT_EQ(change->value("topic").toString(), "realtime:couple-" + pair.coupleId);
            const QJsonObject record = recordOf(*change);
            EXPECT_GT(record.value("id").toInteger(), lastId);
            lastId = record.value("id").toInteger();
            // Inserts were made one after another, so push i must carry text i. A lost, repeated
            // or swapped row shows up here, while the rising id alone would not reveal a gap.
            EXPECT_EQ(record.value("payload").toObject().value("text").toString(),
                      QString::number(i));
            EXPECT_EQ(record.value("sender").toString(), (i % 3 ? pair.creator : pair.joiner).id);
            EXPECT_EQ(record.value("kind").toString(), "note");
            // No photo was given, yet the key must be present in the record.
            EXPECT_TRUE(record.contains("photo_path"));
        }
    }
    // The other pair's socket heard nothing; a heartbeat proves it is still served.
    stranger.send(
        {{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()}, {"ref", "hb"}});
    ASSERT_TRUE(
        stranger.next([](const QJsonObject& m) { return m.value("ref").toString() == "hb"; }));
    // No waiting is needed: the heartbeat was answered after all inserts, so a stray push sent
    // before that answer would have arrived already.
    EXPECT_FALSE(stranger.next(isChange, 0));
}

// Inserts sent at once over many connections are read on several threads;
// every socket of a pair, whichever thread holds it, still gets each
// acknowledged row of its pair exactly once and in id order, and no other.
TEST_F(BackendRealtime, ConcurrentInsertsOverManyConnectionsArePushedOnceInIdOrder) {
    // Each pair gets 150 / 3 = 50 inserts. The sockets of pair p lie at p * 6 to p * 6 + 5 in the
    // vector, and the checks below rely on that.
    constexpr int kPairs = 3, kSocketsPerPair = 6, kInserts = 150;
    QList<Pair> pairs;
    std::vector<std::unique_ptr<RealtimeClient>> sockets;
    for (int p = 0; p < kPairs; ++p) {
        pairs.append(client.pair());
        for (int k = 0; k < kSocketsPerPair; ++k) {
            sockets.push_back(std::make_unique<RealtimeClient>(server().address()));
            const User& member = k % 2 ? pairs[p].joiner : pairs[p].creator;
            ASSERT_EQ(sockets.back()->join(pairs[p].coupleId, member.access).value("status"), "ok");
        }
    }

    // One manager per sender: each opens connections of its own.
    std::vector<std::unique_ptr<QNetworkAccessManager>> senders;
    for (int i = 0; i < 4; ++i) senders.push_back(std::make_unique<QNetworkAccessManager>());
    // Ids by pair, filled from the finished handlers. Those run in this thread's event loop while
    // waitUntil waits, so no lock is needed.
    QList<QList<qint64>> acknowledged(kPairs);
    int answered = 0;
    for (int i = 0; i < kInserts; ++i) {
        // Pair, sender and manager rotate at different rates so that they mix. Insert 7 goes to
        // pair 1, is sent by its creator (7 / 3 = 2, even) and uses manager 3.
        const Pair& pair = pairs[i % kPairs];
        const User& sender = (i / kPairs) % 2 ? pair.joiner : pair.creator;
        QNetworkRequest request(QUrl(server().address() + "/rest/v1/events"));
        request.setRawHeader("apikey", kKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + sender.access.toUtf8());
        // Asks for the stored row in the answer; the id taken from it is what the pushes are
        // compared with.
        request.setRawHeader("Prefer", "return=representation");
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        const QJsonObject row{{"couple_id", pair.coupleId},
                              {"sender", sender.id},
                              {"kind", "note"},
                              {"payload", QJsonObject{{"text", QString::number(i)}}}};
        QNetworkReply* reply = senders[size_t(i) % senders.size()]->post(
            request, QJsonDocument(row).toJson(QJsonDocument::Compact));
        // reply and p are captured by value because the loop has moved on by the time the handler
        // runs. The counters are captured by reference and outlive the wait below.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, p = i % kPairs] {
            ++answered;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A refused insert still counts as answered, so the wait can end, but it adds no
            // expected id.
            if (status == 201) {
                acknowledged[p].append(QJsonDocument::fromJson(reply->readAll())
                                           .array()
                                           .at(0)
                                           .toObject()
                                           .value("id")
                                           .toInteger());
            }
            // Deferred, because the reply is still emitting the signal that led here.
            reply->deleteLater();
        });
    }
    ASSERT_TRUE(waitUntil([&] { return answered == kInserts; }, 20 * kWaitMs));

    for (int p = 0; p < kPairs; ++p) {
        QList<qint64> expected = acknowledged[p];
        // Answers over several connections arrive in any order, while pushes must come by id.
        std::sort(expected.begin(), expected.end());
        // Some refusals under load are tolerated, but more than 25 of the 50 rows must be
        // accepted. Without this, a run in which nothing was accepted would compare empty lists
        // and pass.
        EXPECT_GT(expected.size(), kInserts / kPairs / 2) << "pair " << p;
        for (int k = 0; k < kSocketsPerPair; ++k) {
            RealtimeClient& socket = *sockets[size_t(p * kSocketsPerPair + k)];
            QList<qint64> pushed;
            // Stops at the first push that fails to arrive; the shorter list then fails the
            // comparison, which covers order, gaps and repeats at once.
            while (pushed.size() < expected.size()) {
                const auto change = socket.next(isChange);
                if (!change) break;
                EXPECT_EQ(change->value("topic").toString(),
                          "realtime:couple-" + pairs[p].coupleId);
                pushed.append(recordOf(*change).value("id").toInteger());
            }
            EXPECT_EQ(pushed, expected) << "pair " << p << ", socket " << k;
            // Anything still coming would be a repeat, or a row that was not acknowledged for this
            // pair.
            EXPECT_FALSE(socket.next(isChange, 100)) << "pair " << p << ", socket " << k;
        }
    }
}

TEST_F(BackendRealtime, HeartbeatsAndTokenRenewalsKeepTheChannel) {
    const Pair pair = client.pair();
    RealtimeClient socket(server().address());
    ASSERT_EQ(socket.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    socket.send(
        {{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()}, {"ref", "2"}});
    const auto beat =
        socket.next([](const QJsonObject& m) { return m.value("ref").toString() == "2"; });
    ASSERT_TRUE(beat);
    EXPECT_EQ(beat->value("topic").toString(), "phoenix");
    EXPECT_EQ(beat->value("event").toString(), "phx_reply");
    EXPECT_EQ(beat->value("payload").toObject().value("status").toString(), "ok");

    const auto renewed = client.refresh(pair.joiner.refresh);
    ASSERT_TRUE(renewed);
    // Also the form sent before any pair is known: the topic without an id.
    for (const QString& topic : {"realtime:couple-" + pair.coupleId, QString("realtime:couple-")}) {
        // The answers are not awaited here. The push below shows that the channel survived both
        // renewals, and the loop over pending() looks for refusals among the messages left over.
        socket.send({{"topic", topic},
                     {"event", "access_token"},
                     {"payload", QJsonObject{{"access_token", renewed->access}}},
                     {"ref", "3"}});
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
    // Called right after the insert, so the partner must still get the "left" row although the
    // channel is about to be closed.
    ASSERT_EQ(client.rpc(pair.creator, "leave_couple").status, 200);
    const auto left = joiner.next(isChange);
    ASSERT_TRUE(left);
    EXPECT_EQ(recordOf(*left).value("kind").toString(), "left");
    const auto close = joiner.next(
        [](const QJsonObject& m) { return m.value("event").toString() == "phx_close"; });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->value("topic").toString(), "realtime:couple-" + pair.coupleId);
    // Ending the channel is not enough: both sockets must go, including that of the member who
    // left.
    EXPECT_TRUE(waitUntil([&] { return joiner.closed() && creator.closed(); }));

    // A fresh join on the dissolved pair is refused.
    RealtimeClient again(server().address());
    // The same token joined this channel at the start of the test, so what changed is the pair.
    EXPECT_EQ(again.join(pair.coupleId, pair.joiner.access).value("status").toString(), "error");
}

TEST_F(BackendRealtime, AnotherPairsTokenEndsTheChannel) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    RealtimeClient socket(server().address());
    ASSERT_EQ(socket.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");

    // A renewal must name a member of the channel's own pair.
    socket.send({{"topic", "realtime:couple-" + pair.coupleId},
                 {"event", "access_token"},
                 {"payload", QJsonObject{{"access_token", other.creator.access}}},
                 {"ref", "5"}});
    const auto close = socket.next(
        [](const QJsonObject& m) { return m.value("event").toString() == "phx_close"; });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->value("topic").toString(), "realtime:couple-" + pair.coupleId);
    ASSERT_EQ(client.insertEvent(pair.joiner, pair.coupleId, "heart").status, 201);
    // A push that must not come can only be ruled out by waiting a while, here 300 ms after the
    // insert was acknowledged.
    EXPECT_FALSE(socket.next(isChange, 300));
}

TEST_F(BackendRealtime, OversizedMessagesCloseOnlyTheirSocket) {
    const Pair pair = client.pair();
    RealtimeClient flooder(server().address());
    RealtimeClient listener(server().address());
    ASSERT_EQ(flooder.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(listener.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    // One frame of 256 KB: no message of ours comes near it.
    flooder.sendText(QString(256 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(waitUntil([&] { return flooder.closed(); }, 3000));
    // The listener sits in the same channel as the flooder, so closing by channel instead of by
    // socket would be noticed here.
    EXPECT_FALSE(listener.closed());
    // The sender is the flooder's own user: losing the socket must not stop that user's inserts
    // over HTTP.
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    EXPECT_TRUE(listener.next(isChange));
}

// Realtime sockets on a server whose clock the tests move.
class BackendIdleSockets : public BackendFixture {
  protected:
    // Runs once for the suite, so its tests share one server and one clock that only moves
    // forward. Limits are in seconds, and the test clock must be on for advanceClock to work.
    static void SetUpTestSuite() {
        startServer({"--socket-idle", "60", "--join-within", "10", "--test-clock", "on"});
    }
    static QJsonObject heartbeat(const QString& ref) {
        return {
            {"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()}, {"ref", ref}};
    }
    // Sends a heartbeat and waits for its answer, so the server heard it
    // before the clock moves.
    static void beat(RealtimeClient& socket, const QString& ref) {
        socket.send(heartbeat(ref));
        // A failed ASSERT returns from beat() alone: the failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE(
            socket.next([&](const QJsonObject& m) { return m.value("ref").toString() == ref; }));
    }
};

TEST_F(BackendIdleSockets, SilentSocketsAreClosedTalkingOnesKept) {
    const Pair pair = client.pair();
    RealtimeClient silent(server().address());
    RealtimeClient talking(server().address());
    ASSERT_EQ(silent.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(talking.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    // 40 s is within the limit of 60, so the silent socket must still be open at the check below.
    client.advanceClock(40);
    beat(talking, "1");
    EXPECT_FALSE(silent.closed());
    client.advanceClock(25);  // silent for 65 s, the other for 25 s
    // The 3000 ms are real time, which the server needs to notice the moved clock and close the
    // socket.
    EXPECT_TRUE(waitUntil([&] { return silent.closed(); }, 3000));
    EXPECT_FALSE(talking.closed());
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    EXPECT_TRUE(talking.next(isChange));
}

// Covers three ways of having no channel: no join sent, a join refused, and a channel left again.
// The joined socket is the counterpart that must stay.
TEST_F(BackendIdleSockets, SocketsWithoutAChannelAreClosed) {
    const Pair pair = client.pair();
    RealtimeClient neverJoins(server().address());
    RealtimeClient refused(server().address());
    RealtimeClient left(server().address());
    RealtimeClient joined(server().address());
    EXPECT_EQ(refused.join(pair.coupleId, "not a token").value("status").toString(), "error");
    ASSERT_EQ(left.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(joined.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");
    left.send({{"topic", "realtime:couple-" + pair.coupleId},
               {"event", "phx_leave"},
               {"payload", QJsonObject()},
               {"ref", "9"}});
    // Waiting for the answer makes sure the server has handled the leave before the clock moves.
    ASSERT_TRUE(left.next([](const QJsonObject& m) { return m.value("ref").toString() == "9"; }));

    // Heartbeats alone do not keep a socket without a channel.
    for (RealtimeClient* socket : {&neverJoins, &refused, &left, &joined}) beat(*socket, "b");
    // 11 s exceeds the 10 s allowed for joining but is far below the idle limit of 60, so idleness
    // cannot be what closes these sockets.
    client.advanceClock(11);
    EXPECT_TRUE(
        waitUntil([&] { return neverJoins.closed() && refused.closed() && left.closed(); }, 3000));
    EXPECT_FALSE(joined.closed());
}

class BackendExpiringChannels : public BackendFixture {
  protected:
    // The idle limit of 600 s lies far above the 121 s the test moves the clock, so the stale
    // channel can end by token expiry but not through silence.
    static void SetUpTestSuite() {
        startServer({"--token-lifetime", "120", "--socket-idle", "600", "--test-clock", "on"});
    }
};

TEST_F(BackendExpiringChannels, AChannelEndsWhenItsTokenExpiresUnrenewed) {
    const Pair pair = client.pair();
    RealtimeClient stale(server().address());
    RealtimeClient renewed(server().address());
    ASSERT_EQ(stale.join(pair.coupleId, pair.creator.access).value("status").toString(), "ok");
    ASSERT_EQ(renewed.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");

    client.advanceClock(60);
    // Refreshed halfway: when the first tokens are 121 s old, this one is 61 s old and still
    // valid.
    const auto fresh = client.refresh(pair.joiner.refresh);
    ASSERT_TRUE(fresh);
    renewed.send({{"topic", "realtime:couple-" + pair.coupleId},
                  {"event", "access_token"},
                  {"payload", QJsonObject{{"access_token", fresh->access}}},
                  {"ref", "3"}});
    // Messages on one socket are read in order, so the answer to this heartbeat shows that the
    // server has already read the renewal sent before it.
    renewed.send(
        {{"topic", "phoenix"}, {"event", "heartbeat"}, {"payload", QJsonObject()}, {"ref", "4"}});
    ASSERT_TRUE(
        renewed.next([](const QJsonObject& m) { return m.value("ref").toString() == "4"; }));

    client.advanceClock(61);  // the first tokens are 121 s old
    // Uses the refreshed user, since the joiner's first access token has expired by now and the
    // insert would be refused.
    ASSERT_EQ(client.insertEvent(*fresh, pair.coupleId, "heart").status, 201);
    EXPECT_TRUE(renewed.next(isChange));
    const auto close =
        stale.next([](const QJsonObject& m) { return m.value("event").toString() == "phx_close"; });
    ASSERT_TRUE(close);
    EXPECT_EQ(close->value("topic").toString(), "realtime:couple-" + pair.coupleId);
    // The row was inserted after the expiry, so the stale socket must get the close and no push,
    // even though it was still connected.
    EXPECT_FALSE(stale.next(isChange, 0));
}

class BackendSocketsPerAddress : public BackendFixture {
  protected:
    static void SetUpTestSuite() { startServer({"--sockets-per-address", "3"}); }
};

TEST_F(BackendSocketsPerAddress, OpenSocketsPerAddressAreCapped) {
    const Pair pair = client.pair();
    // Held by pointer so that the test can close this one socket midway, while the others live
    // until the end.
    auto first = std::make_unique<RealtimeClient>(server().address());
    RealtimeClient second(server().address());
    RealtimeClient third(server().address());
    RealtimeClient fourth(server().address());
    EXPECT_TRUE(waitUntil([&] { return fourth.closed(); }, 3000))
        << "a fourth socket from one address stayed open";
    // The refusal must hit the newcomer: the three sockets opened before it still have to work,
    // not merely stay open.
    for (RealtimeClient* socket : {first.get(), &second, &third}) {
        EXPECT_EQ(socket->join(pair.coupleId, pair.creator.access).value("status").toString(),
                  "ok");
    }

    // A closed socket frees its place once the server saw it go.
    first.reset();
    // The server learns of the closed socket with some delay, so the join is tried repeatedly.
    // Each attempt destroys its client on return, so a refused one does not occupy the place that
    // the next needs.
    EXPECT_TRUE(waitUntil([&] {
        RealtimeClient again(server().address());
        return again.join(pair.coupleId, pair.joiner.access).value("status").toString() == "ok";
    }));
}
