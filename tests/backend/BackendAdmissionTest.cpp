#include "Admission.h"
#include "HttpListener.h"

#include "support/LocalBackend.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr qint64 kMs = 1'000'000;

// An insert is judged by its own wait from the moment it was read, on a clock
// the test moves: refused at its turn beyond the budget, and a turn that
// shows a queue has the next arrivals refused at once for a while.
TEST(BackendAdmission, JudgesEachInsertByItsWaitSinceItWasRead) {
    const Admission::Limits limits{
        .maxWaitNs = 250 * kMs, .shedAfterNs = 100 * kMs, .holdNs = 100 * kMs, .queueAt = 64};
    struct Case {
        qint64 waitedNs;
        bool taken;
        bool shedsArrivals;
    };
    const Case cases[] = {
        {0, true, false},        {100 * kMs, true, false},     {100 * kMs + 1, true, true},
        {250 * kMs, true, true}, {250 * kMs + 1, false, true}, {30'000 * kMs, false, true},
    };
    constexpr qint64 kNow = 1'000'000 * kMs;
    for (const Case& c : cases) {
        Admission admission(limits);
        EXPECT_TRUE(admission.takesArrival(kNow - c.waitedNs));
        EXPECT_EQ(admission.takesTurn(kNow - c.waitedNs, kNow, 64), c.taken) << c.waitedNs / kMs;
        EXPECT_EQ(!admission.takesArrival(kNow), c.shedsArrivals) << c.waitedNs / kMs;
        EXPECT_EQ(!admission.takesArrival(kNow + 100 * kMs - 1), c.shedsArrivals);
        // Shedding ends on its own: nothing need reach its turn to end it.
        EXPECT_TRUE(admission.takesArrival(kNow + 100 * kMs));
    }

    // Each long turn holds shedding on from its own moment; a turn judged
    // late, on another thread, never cuts it short.
    Admission admission(limits);
    admission.takesTurn(kNow - 150 * kMs, kNow, 64);
    admission.takesTurn(kNow + 50 * kMs - 150 * kMs, kNow + 50 * kMs, 64);
    admission.takesTurn(kNow - 10 * kMs - 150 * kMs, kNow - 10 * kMs, 64);
    EXPECT_FALSE(admission.takesArrival(kNow + 149 * kMs));
    EXPECT_TRUE(admission.takesArrival(kNow + 150 * kMs));
    // Slow inserts with few others waiting are no queue; beyond the
    // budget it is still refused.
    Admission alone(limits);
    EXPECT_FALSE(alone.takesTurn(kNow - 300 * kMs, kNow, 63));
    alone.answered(300 * kMs, kNow, 63);
    EXPECT_TRUE(alone.takesArrival(kNow));
    // Short turns leave it alone.
    admission.takesTurn(kNow + 140 * kMs, kNow + 140 * kMs, 64);
    EXPECT_FALSE(admission.takesArrival(kNow + 149 * kMs));

    // An answer that went out late shows a queue after the turn, as the
    // turn itself may not.
    Admission late(limits);
    late.answered(100 * kMs, kNow, 64);
    EXPECT_TRUE(late.takesArrival(kNow));
    late.answered(101 * kMs, kNow, 64);
    EXPECT_FALSE(late.takesArrival(kNow + 99 * kMs));
    EXPECT_TRUE(late.takesArrival(kNow + 100 * kMs));
}

// A listener whose handler holds every request until the test answers it.
struct HeldListener {
    struct Held {
        HttpRequest request;
        HttpListener::Respond respond;
        qint64 handledNs;
    };
    std::vector<Held> held;
    QList<QPair<QString, qint64>> took;  // as answers went out
    HttpListener listener{limits(),
                          [this](const HttpRequest& request, const HttpListener::Respond& respond) {
                              held.push_back({request, respond, Admission::nowNs()});
                          }};

    HttpListener::Limits limits() {
        HttpListener::Limits limits;
        limits.bodyLimit = [](const QString&) { return qint64(1024); };
        limits.sent = [this](const HttpRequest& request, qint64 tookNs) {
            took.append({request.path, tookNs});
        };
        return limits;
    }
    HeldListener() { EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0)); }
    static QByteArray get(const QByteArray& path) {
        return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    static HttpReply text(const QByteArray& body) { return HttpReply::bytes(body, "text/plain"); }
};

// The statuses and bodies of the whole answers in `bytes`, in order.
QList<QByteArray> answers(const QByteArray& bytes) {
    QList<QByteArray> out;
    qsizetype at = 0;
    while (true) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0) break;
        const QByteArray head = bytes.mid(at, end - at).toLower();
        const qsizetype length = head.indexOf("content-length:");
        const int size = head.mid(length + 15, head.indexOf('\r', length) - length - 15).toInt();
        if (bytes.size() < end + 4 + size) break;
        out.append(bytes.mid(at + 9, 3) + ' ' + bytes.mid(end + 4, size));
        at = end + 4 + size;
    }
    return out;
}

// Requests that come while an earlier one on their connection waits for its
// answer are read and stamped as they come, and handled meanwhile; their
// answers still go out in the order the requests came.
TEST(BackendAdmission, PipelinedRequestsAreReadAsTheyComeAndAnsweredInOrder) {
    HeldListener server;
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.listener.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    QByteArray received;
    const auto receive = [&] { received += client.readAll(); };

    client.write(HeldListener::get("/first"));
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 1; }));
    const qint64 beforeRest = Admission::nowNs();
    client.write(HeldListener::get("/second") + HeldListener::get("/third"));
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 3; }));

    EXPECT_GT(server.held[0].request.receivedNs, 0);
    EXPECT_LE(server.held[0].request.receivedNs, beforeRest);
    for (const auto& h : server.held) {
        EXPECT_LE(h.request.receivedNs, h.handledNs) << h.request.path.toStdString();
        EXPECT_GE(h.request.receivedNs, server.held[0].request.receivedNs);
    }

    // Answered last first: nothing goes out until the first is answered.
    server.held[2].respond(HeldListener::text("3"));
    server.held[1].respond(HeldListener::text("2"));
    waitUntil([&] { return receive(), false; }, 100);
    EXPECT_TRUE(received.isEmpty()) << received.constData();
    server.held[0].respond(HeldListener::text("1"));
    ASSERT_TRUE(waitUntil([&] { return receive(), answers(received).size() == 3; }));
    EXPECT_EQ(answers(received), (QList<QByteArray>{"200 1", "200 2", "200 3"}));
    // Each is told with its own delay: one held behind the answer before it
    // counts from when that went out.
    ASSERT_EQ(server.took.size(), 3);
    EXPECT_GE(server.took[0].second, 100 * kMs);
    EXPECT_LT(server.took[1].second, 100 * kMs);
    EXPECT_LT(server.took[2].second, 100 * kMs);

    // A malformed request after one still waiting closes the connection
    // only after the answer before it.
    client.write(HeldListener::get("/fourth") + "NOT HTTP\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 4; }));
    server.held[3].respond(HeldListener::text("4"));
    ASSERT_TRUE(waitUntil([&] {
        receive();
        return client.state() != QAbstractSocket::ConnectedState;
    }));
    receive();
    const QList<QByteArray> all = answers(received);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[3], "200 4");
    EXPECT_TRUE(all[4].startsWith("400 ")) << all[4].constData();
}

}  // namespace
