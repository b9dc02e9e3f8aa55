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
        .maxWaitNs = 250 * kMs, .shedAfterNs = 100 * kMs, .holdNs = 100 * kMs};
    struct Case {
        qint64 waitedNs;
        bool taken;
        bool shedsArrivals;
    };
    const Case cases[] = {
        {0, true, false},
        {100 * kMs, true, false},
        {100 * kMs + 1, true, true},
        {250 * kMs, true, true},
        {250 * kMs + 1, false, true},
        {30'000 * kMs, false, true},
    };
    constexpr qint64 kNow = 1'000'000 * kMs;
    for (const Case& c : cases) {
        Admission admission(limits);
        EXPECT_TRUE(admission.takesArrival(kNow - c.waitedNs));
        EXPECT_EQ(admission.takesTurn(kNow - c.waitedNs, kNow), c.taken) << c.waitedNs / kMs;
        EXPECT_EQ(!admission.takesArrival(kNow), c.shedsArrivals) << c.waitedNs / kMs;
        EXPECT_EQ(!admission.takesArrival(kNow + 100 * kMs - 1), c.shedsArrivals);
        // Shedding ends on its own: nothing need reach its turn to end it.
        EXPECT_TRUE(admission.takesArrival(kNow + 100 * kMs));
    }

    // Each long turn holds shedding on from its own moment; a turn judged
    // late, on another thread, never cuts it short.
    Admission admission(limits);
    admission.takesTurn(kNow - 150 * kMs, kNow);
    admission.takesTurn(kNow + 50 * kMs - 150 * kMs, kNow + 50 * kMs);
    admission.takesTurn(kNow - 10 * kMs - 150 * kMs, kNow - 10 * kMs);
    EXPECT_FALSE(admission.takesArrival(kNow + 149 * kMs));
    EXPECT_TRUE(admission.takesArrival(kNow + 150 * kMs));
    // Short turns leave it alone.
    admission.takesTurn(kNow + 140 * kMs, kNow + 140 * kMs);
    EXPECT_FALSE(admission.takesArrival(kNow + 149 * kMs));
}

// A listener whose handler holds every request until the test answers it.
struct HeldListener {
    struct Held {
        HttpRequest request;
        HttpListener::Respond respond;
        qint64 handledNs;
    };
    std::vector<Held> held;
    HttpListener listener{
        HttpListener::Limits{.bodyLimit = [](const QString&) { return qint64(1024); },
                             .early = {}},
        [this](const HttpRequest& request, const HttpListener::Respond& respond) {
            held.push_back({request, respond, Admission::nowNs()});
        }};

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

    const qint64 beforeFirst = Admission::nowNs();
    client.write(HeldListener::get("/first"));
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 1; }));
    const qint64 beforeRest = Admission::nowNs();
    client.write(HeldListener::get("/second") + HeldListener::get("/third"));
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 3; }));

    EXPECT_GE(server.held[0].request.receivedNs, beforeFirst);
    EXPECT_LE(server.held[0].request.receivedNs, beforeRest);
    for (const auto& h : server.held) {
        EXPECT_LE(h.request.receivedNs, h.handledNs) << h.request.path.toStdString();
        if (h.request.path != "/first") {
            EXPECT_GE(h.request.receivedNs, beforeRest);
        }
    }

    // Answered last first: nothing goes out until the first is answered.
    server.held[2].respond(HeldListener::text("3"));
    server.held[1].respond(HeldListener::text("2"));
    waitUntil([&] { return receive(), false; }, 100);
    EXPECT_TRUE(received.isEmpty()) << received.constData();
    server.held[0].respond(HeldListener::text("1"));
    ASSERT_TRUE(waitUntil([&] { return receive(), answers(received).size() == 3; }));
    EXPECT_EQ(answers(received), (QList<QByteArray>{"200 1", "200 2", "200 3"}));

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
