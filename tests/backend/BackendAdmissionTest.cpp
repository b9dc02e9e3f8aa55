#include "Admission.h"
#include "HttpListener.h"

#include "support/LocalBackend.h"

#include <QHostAddress>
#include <QMutex>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    using Early = std::function<std::optional<HttpReply>(const RequestHead&)>;
    std::vector<Held> held;
    QList<QPair<QString, qint64>> took;  // as answers went out
    Early early;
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
        limits.early = early;
        return limits;
    }
    explicit HeldListener(Early given = {}) : early(std::move(given)) {
        EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    }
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

// An insert turned away is decided on from its head once it is whole,
// before its body is kept; the body is dropped unread, whatever it holds,
// and the requests after it on the connection are read from where it ends,
// handled and answered in their turn.
TEST(BackendAdmission, AnEarlyRefusalIsDecidedFromTheHeadAndKeepsThePipelineInStep) {
    struct Asked {
        QByteArray method;
        QString path;
        QByteArray key;
    };
    QMutex mutex;  // asked on the connection's thread
    std::vector<Asked> asked;
    const auto askedCount = [&] {
        QMutexLocker lock(&mutex);
        return asked.size();
    };
    HeldListener server([&](const RequestHead& head) -> std::optional<HttpReply> {
        QMutexLocker lock(&mutex);
        asked.push_back({head.method.toByteArray(), head.path, head.header("x-key")});
        if (head.path != QLatin1String("/refused")) return std::nullopt;
        HttpReply busy = HttpReply::error(503, "busy");
        busy.headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
        return HttpListener::prepared(busy);
    });
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.listener.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    QByteArray received;
    const auto receive = [&] { received += client.readAll(); };

    // The refused body is a whole request of its own: it must not be read as one.
    const QByteArray smuggled = HeldListener::get("/smuggled");
    client.write("POST /re%66used HTTP/1.1\r\nX-Key: a\r\nx-key:  b \r\nContent-Length: " +
                 QByteArray::number(smuggled.size()) + "\r\n\r\n" + smuggled +
                 "post /kept HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" +
                 HeldListener::get("/after"));
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 2; }));
    EXPECT_EQ(server.held[0].request.path, "/kept");
    EXPECT_EQ(server.held[0].request.method, "POST");
    EXPECT_EQ(server.held[0].request.body, "hello");
    EXPECT_EQ(server.held[1].request.path, "/after");
    server.held[1].respond(HeldListener::text("after"));
    server.held[0].respond(HeldListener::text("kept"));
    ASSERT_TRUE(waitUntil([&] { return receive(), answers(received).size() == 3; }));
    const QList<QByteArray> first = answers(received);
    EXPECT_TRUE(first[0].startsWith("503 ")) << first[0].constData();
    EXPECT_EQ(first[1], "200 kept");
    EXPECT_EQ(first[2], "200 after");
    {
        QMutexLocker lock(&mutex);
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].path, "/refused");
        EXPECT_EQ(asked[0].method, "POST");
        EXPECT_EQ(asked[0].key, "a, b");
        EXPECT_EQ(asked[1].method, "post");
        EXPECT_EQ(asked[2].path, "/after");
    }

    // A body still on its way is waited for: decided on once it is whole.
    client.write("POST /refused HTTP/1.1\r\nContent-Length: 10\r\n\r\n123");
    waitUntil([&] { return receive(), false; }, 100);
    EXPECT_EQ(askedCount(), 3u);
    client.write("4567890" + HeldListener::get("/last"));
    ASSERT_TRUE(waitUntil([&] { return server.held.size() == 3; }));
    EXPECT_EQ(server.held[2].request.path, "/last");
    server.held[2].respond(HeldListener::text("last"));
    ASSERT_TRUE(waitUntil([&] { return receive(), answers(received).size() == 5; }));
    const QList<QByteArray> all = answers(received);
    EXPECT_TRUE(all[3].startsWith("503 ")) << all[3].constData();
    EXPECT_EQ(all[4], "200 last");
    EXPECT_EQ(received.count("\r\nRetry-After: 1\r\n"), 2);
    EXPECT_EQ(askedCount(), 5u);
    // Only what the handler answered is told as sent.
    QStringList told;
    for (const auto& [path, tookNs] : server.took) told.append(path);
    EXPECT_EQ(told, (QStringList{"/kept", "/after", "/last"}));
    EXPECT_EQ(client.state(), QAbstractSocket::ConnectedState);
}

// Refusals given as requests are read leave nothing waiting on the
// connection: a client that pipelines and never reads its answers must still
// stop being read, or the answers pile up in the server without bound.
TEST(BackendAdmission, AClientThatNeverReadsItsRefusalsStopsBeingRead) {
    std::atomic<int> refused = 0;
    HeldListener server([&](const RequestHead&) -> std::optional<HttpReply> {
        ++refused;
        return HttpListener::prepared(HttpReply::error(503, "busy"));
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server.listener.serverPort());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const QByteArray one = "POST /r HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
    constexpr int kRequests = 200'000;
    const QByteArray all = one.repeated(kRequests);
    qsizetype sent = 0;
    int stalls = 0;
    while (sent < all.size() && stalls < 20) {
        const ssize_t n =
            ::send(fd, all.constData() + sent, size_t(all.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            stalls = 0;
        } else {
            ++stalls;
        }
        waitUntil([] { return false; }, 25);
    }
    ::close(fd);
    // What the kernel holds on both sides is a few megabytes at most; the
    // rest was never read, so never refused.
    EXPECT_LT(sent, all.size());
    EXPECT_LT(refused.load(), kRequests / 2);
}

// Heads are read strictly: each row is sent on a fresh connection, followed
// by a plain request that a connection kept open answers too.
TEST(BackendHttpHeads, WellFormedHeadsAreReadAsSentAndOthersRefused) {
    struct Row {
        const char* name;
        QByteArray request;
        QByteArray answer;  // status and echoed body
        bool keptOpen;
    };
    const Row rows[] = {
        {"plain", "GET /p%20q?x=1 HTTP/1.1\r\nX-A:  v \r\n\r\n", "200 GET /p q v", true},
        {"lower-case method, header twice", "get /p HTTP/1.1\r\nX-A: 1\r\nx-a: 2\r\n\r\n",
         "200 GET /p 1, 2", true},
        {"equal lengths", "POST /p HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nab",
         "200 POST /p ab", true},
        {"HTTP/1.0", "GET /p HTTP/1.0\r\n\r\n", "200 GET /p ", false},
        {"HTTP/1.0 kept alive", "GET /p HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "200 GET /p ",
         true},
        {"close asked", "GET /p HTTP/1.1\r\nConnection: keep-alive, Close\r\n\r\n", "200 GET /p ",
         false},
        {"bare line feed", "GET /p HTTP/1.1\nX-A: v\r\n\r\n", "400", false},
        {"carriage return inside", "GET /p HTTP/1.1\r\nX-A: a\rb\r\n\r\n", "400", false},
        {"folded line", "GET /p HTTP/1.1\r\nX-A: a\r\n b\r\n\r\n", "400", false},
        {"no colon", "GET /p HTTP/1.1\r\nX-A\r\n\r\n", "400", false},
        {"two spaces", "GET  /p HTTP/1.1\r\n\r\n", "400", false},
        {"not a path", "GET p HTTP/1.1\r\n\r\n", "400", false},
        {"other version", "GET /p HTTP/2.0\r\n\r\n", "400", false},
        {"differing lengths",
         "POST /p HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400", false},
        {"signed length", "POST /p HTTP/1.1\r\nContent-Length: +2\r\n\r\nab", "400", false},
        {"chunked", "POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411", false},
    };
    HttpListener::Limits limits;
    limits.bodyLimit = [](const QString&) { return qint64(1024); };
    HttpListener listener(
        limits, [](const HttpRequest& request, const HttpListener::Respond& respond) {
            respond(HeldListener::text(request.method.toUtf8() + ' ' + request.path.toUtf8() + ' ' +
                                       request.header("x-a") + request.body));
        });
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    for (const Row& row : rows) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(client.waitForConnected(5000)) << row.name;
        client.write(row.request + HeldListener::get("/next"));
        // A refusal reads nothing after it: its answer is the last.
        QByteArray received;
        const bool done = waitUntil([&] {
            received += client.readAll();
            const QList<QByteArray> got = answers(received);
            return client.state() != QAbstractSocket::ConnectedState || got.size() == 2 ||
                   (got.size() == 1 && !got[0].startsWith("200"));
        });
        ASSERT_TRUE(done) << row.name;
        received += client.readAll();
        const QList<QByteArray> got = answers(received);
        ASSERT_FALSE(got.isEmpty()) << row.name;
        if (row.answer.size() > 3) {
            EXPECT_EQ(got[0], row.answer) << row.name;
        } else {
            EXPECT_TRUE(got[0].startsWith(row.answer)) << row.name << ": " << got[0].constData();
        }
        EXPECT_EQ(got.size() == 2, row.keptOpen) << row.name;
    }
}

}  // namespace
