/*
 * Plays clients that misbehave at the TCP level: they pipeline downloads without reading them,
 * send a head that never ends, sit idle or open too many connections. RawConnection writes bytes
 * as given and gathers what comes back, and the tests judge the server by its memory, its status
 * lines and whether it hung up. The second suite starts its server with short time-outs and a
 * small connection cap, so the tests' pauses are chosen to fit those numbers. The last test needs
 * no server and checks how a peer address becomes a counting key.
 */
#include "BackendHarness.h"

#include "PeerAddress.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

#include <iostream>
#include <memory>

using namespace backendtest;

namespace {

// A TCP connection that sends what it is told and reads only when asked.
class RawConnection {
public:
    // A failed connect is not reported here; the socket's state shows it, and closedWithin() would
    // then return true at once.
    explicit RawConnection(const QString& address) {
        const QUrl url(address);
        socket_.connectToHost(url.host(), quint16(url.port()));
        socket_.waitForConnected(kWaitMs);
    }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        // Pushes the bytes out now, without waiting for the event loop to run.
        socket_.flush();
    }
    // Reads until the server hangs up or `timeoutMs` passed; true when it
    // hung up.
    bool closedWithin(int timeoutMs) {
        return waitUntil(
            [&] {
                received_ += socket_.readAll();
                return socket_.state() != QAbstractSocket::ConnectedState;
            },
            timeoutMs);
    }
    // Returns everything gathered since the connection opened, including what closedWithin() has
    // read, so repeated calls see the same beginning.
    QByteArray received() {
        received_ += socket_.readAll();
        return received_;
    }
    QTcpSocket& socket() { return socket_; }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

// Waits on a condition that never holds, so the event loop and the sockets keep working, which a
// plain sleep would prevent.
void pause(int ms) { waitUntil([] { return false; }, ms); }

// Asks for no connection close, so several of these requests can follow each other on one
// connection.
QByteArray get(const QString& path, const User& user) {
    return "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\napikey: " + kKey.toUtf8() +
           "\r\nAuthorization: Bearer " + user.access.toUtf8() + "\r\n\r\n";
}

class BackendHostileClient : public BackendFixture {};

class BackendSlowClients : public BackendFixture {
protected:
    static void SetUpTestSuite() {
        startServer({"--head-timeout-ms", "300", "--idle-timeout-ms", "800", "--connections-per-address", "4"});
    }
};

}  // namespace

// Sixty answers of 10 MB would take about 600 MB if all were queued. The limit of 30 MB leaves
// room for one answer and some overhead, but not for a queue.
TEST_F(BackendHostileClient, PipelinedDownloadsNeverReadHoldOneAnswerAtMost) {
    const Pair pair = client.pair();
    const QString name = pair.coupleId + "/big.jpg";
    const QByteArray big(10 * 1024 * 1024, 'b');
    const Reply stored = client.send("POST", "/storage/v1/object/surprises/" + name, big,
                                     {{"apikey", kKey.toUtf8()},
                                      {"Authorization", "Bearer " + pair.creator.access.toUtf8()},
                                      {"Content-Type", "image/jpeg"}});
    ASSERT_EQ(stored.status, 200);
    pause(200);
    const qint64 before = residentKb(server().pid());

    RawConnection greedy(server().address());
    // Once Qt's buffer is full it stops reading the socket, the system's receive buffer fills up,
    // and TCP makes the server hold its data back.
    greedy.socket().setReadBufferSize(1);  // takes next to nothing off the wire
    QByteArray requests;
    for (int i = 0; i < 60; ++i) requests += get("/storage/v1/object/authenticated/surprises/" + name, pair.joiner);
    greedy.send(requests);
    pause(1500);
    const qint64 grown = residentKb(server().pid()) - before;
    std::cout << "server memory grew by " << grown / 1024 << " MB under 60 pipelined 10 MB downloads never read\n";
    EXPECT_LT(grown, 30 * 1024);

    // Everyone else is still answered at once.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/members").status, 200);
    EXPECT_LT(clock.elapsed(), 1000);

    // Read after all, the answers come whole and in order.
    greedy.socket().setReadBufferSize(0);
    // The read limit was just lifted, as 0 means unlimited. The wait ends after 31,457,280 bytes,
    // heads included, so it reaches the third answer without needing all sixty.
    QByteArray answers;
    waitUntil([&] {
        answers += greedy.socket().readAll();
        return answers.size() >= 3 * big.size();
    });
    EXPECT_TRUE(answers.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_GE(answers.size(), 3 * big.size());
}

TEST_F(BackendSlowClients, IdleConnectionsAndSlowHeadsAreClosed) {
    RawConnection idle(server().address());
    RawConnection slow(server().address());
    // The blank line that would end the head is missing on purpose.
    slow.send("GET /auth/v1/signup HTTP/1.1\r\nHost: x\r\n");
    QElapsedTimer clock;
    clock.start();
    // One byte at a time keeps the connection busy but never ends the head.
    const bool slowClosed = waitUntil(
        [&] {
            // One byte goes out about every 50 ms, so the gap between bytes stays far below the
            // 300 ms head limit. The server has to measure the head as a whole to close this
            // connection.
            if (slow.socket().state() == QAbstractSocket::ConnectedState) slow.send("X");
            return slow.closedWithin(50);
        },
        3000);
    EXPECT_TRUE(slowClosed) << "a head that never ends kept its connection";
    EXPECT_TRUE(slow.received().startsWith("HTTP/1.1 408")) << slow.received().constData();
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(idle.closedWithin(3000)) << "a connection that sent nothing stayed open";
    // An idle connection is closed without an answer, unlike the slow head, which gets a 408.
    EXPECT_TRUE(idle.received().isEmpty());

    // A connection in use between requests is kept as long as it keeps asking.
    const User user = client.signUp();
    RawConnection busy(server().address());
    // The four rounds last about 1600 ms, twice the idle limit of 800 ms, but no gap is longer
    // than about 400 ms. The connection survives only if each request restarts the idle count.
    for (int i = 0; i < 4; ++i) {
        busy.send(get("/rest/v1/members", user));
        pause(400);
    }
    EXPECT_EQ(busy.socket().state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(busy.received().count("HTTP/1.1 200 OK"), 4);
}

// The fixture's client makes no request here, as its own connection would take one of the four
// places.
TEST_F(BackendSlowClients, ConnectionsPerAddressAreCapped) {
    pause(200);  // connections of the test before are gone
    std::vector<std::unique_ptr<RawConnection>> open;
    for (int i = 0; i < 4; ++i) open.push_back(std::make_unique<RawConnection>(server().address()));
    pause(50);
    RawConnection fifth(server().address());
    EXPECT_TRUE(fifth.closedWithin(2000));
    EXPECT_TRUE(fifth.received().startsWith("HTTP/1.1 503")) << fifth.received().constData();
    EXPECT_TRUE(fifth.received().contains("Too many connections"));

    // A closed connection frees its place.
    open.pop_back();
    // Gives the server time to notice the hang-up before the next connection asks for the place.
    pause(100);
    RawConnection again(server().address());
    again.send("GET /nothing HTTP/1.1\r\nHost: x\r\napikey: " + kKey.toUtf8() + "\r\n\r\n");
    waitUntil([&] { return again.received().contains("\r\n\r\n"); });
    EXPECT_TRUE(again.received().startsWith("HTTP/1.1 404")) << again.received().constData();
}

// An IPv6 key keeps the first four groups, so two hosts in 2001:db8:1:2 share one key while
// 2001:db8:1:3 gets another. An IPv4 address mapped into IPv6 counts as the plain IPv4 address.
TEST(BackendPeerAddress, IPv6PeersAreCountedByTheirSlash64) {
    const struct {
        const char* address;
        const char* key;
    } rows[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(PeerAddress::key(QHostAddress(QString::fromLatin1(row.address))).toStdString(), row.key)
            << row.address;
    }
}
