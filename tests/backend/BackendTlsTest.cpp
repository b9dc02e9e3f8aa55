/*
 * Starts the real server as a child process behind certificates made in a temporary directory, and
 * checks from outside what it serves and what it refuses. The options are first tested alone
 * through the parser, with no process. The fixture makes the certificate pair and the trust in its
 * authority before a test body runs; tests then change the files under the server, send it SIGHUP
 * and connect again to see which certificate it presents. Log text tells when a reload was dealt
 * with, and the process id shows that it is still the same server.
 */
#include "BackendHarness.h"
#include "BackendSettings.h"

#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <csignal>

using namespace backendtest;

// Each row is one command line and whether it must parse. Plain HTTP passes for loopback
// addresses; another address needs TLS or the explicit flag. The certificate and the key are only
// valid together, so either one alone is refused.
TEST(BackendTlsSettings, PlainHttpIsServedOnLoopbackOnlyUnlessAllowed) {
    struct Row {
        QStringList args;
        bool accepted;
    } rows[] = {
        {{"--listen", "127.0.0.1:1"}, true},
        {{"--listen", "[::1]:1"}, true},
        {{"--listen", "0.0.0.0:1"}, false},
        {{"--listen", "10.7.0.1:1"}, false},
        {{"--listen", "[::]:1"}, false},
        {{"--listen", "10.7.0.1:1", "--insecure-http"}, true},
        {{"--listen", "10.7.0.1:1", "--tls-cert", "c.pem", "--tls-key", "k.pem"}, true},
        {{"--listen", "10.7.0.1:1", "--tls-cert", "c.pem"}, false},  // a certificate needs its key
        {{"--tls-key", "k.pem"}, false},
        {{"--listen", "0.0.0.0:1", "--backup", "copy.sqlite"}, true},  // a copy listens nowhere
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        QString error;
        // The data directory does not exist, yet rows are expected to pass: parsing judges the
        // options and must not depend on what is on disk.
        const auto settings =
            BackendSettings::parse(QStringList{"--data", "/nonexistent"} + row.args, &error);
        EXPECT_EQ(settings.has_value(), row.accepted) << error.toStdString();
    }
}

// The server behind TLS with certificates of a test authority.
class BackendTls : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testcerts::make(certs.path(), "server", "127.0.0.1"));
        testcerts::trustAuthority(certs.path());
    }
    QStringList tlsArgs() const {
        return {"--tls-cert", certs.filePath("server.pem"), "--tls-key",
                certs.filePath("server.key")};
    }
    // Belongs to the fixture, so every test gets fresh files, and they outlive the server a test
    // body declares.
    QTemporaryDir certs;
};

TEST_F(BackendTls, RestAndRealtimeAnswerOverTlsAndPlainConnectionsGetNothing) {
    ServerProcess server(tlsArgs());
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(server.address().startsWith("https://127.0.0.1:"));

    Client client(server.address());
    const Pair pair = client.pair();
    ASSERT_FALSE(pair.coupleId.isEmpty());
    RealtimeClient listener(server.address());
    ASSERT_TRUE(listener.isOpen());
    // The listener joins before the insert, so that it is subscribed by the time the change is
    // pushed.
    EXPECT_EQ(listener.join(pair.coupleId, pair.joiner.access).value("status").toString(), "ok");
    EXPECT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    EXPECT_TRUE(listener.next(
        [](const QJsonObject& m) { return m.value("event").toString() == "postgres_changes"; }));

    // A plain request on the TLS port is no request.
    QTcpSocket plain;
    plain.connectToHost("127.0.0.1", server.port());
    ASSERT_TRUE(plain.waitForConnected(kWaitMs));
    plain.write("GET /rest/v1/events HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray answer;
    // The reply may come in pieces, so it is collected across polls. Either a closed connection or
    // an HTTP answer ends the wait early; only the answer fails the test.
    waitUntil([&] {
        answer += plain.readAll();
        return plain.state() == QAbstractSocket::UnconnectedState || answer.contains("HTTP/1.1");
    });
    EXPECT_FALSE(answer.contains("HTTP/1.1"));

    // Only TLS 1.2 and later are spoken.
    QSslSocket old;
    // An old protocol on purpose: the server must refuse it.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    old.setProtocol(QSsl::TlsV1_1);
    QT_WARNING_POP
    old.connectToHostEncrypted("127.0.0.1", server.port());
    EXPECT_FALSE(old.waitForEncrypted(kWaitMs));
}

TEST_F(BackendTls, SighupServesARenewedCertificateWithoutARestart) {
    ServerProcess server(tlsArgs());
    ASSERT_TRUE(server.start());
    // The certificate is shown during the handshake, so each call opens a new connection. A failed
    // handshake gives a null certificate.
    const auto presented = [&] {
        QSslSocket socket;
        socket.connectToHostEncrypted("127.0.0.1", server.port());
        return socket.waitForEncrypted(kWaitMs) ? socket.peerCertificate() : QSslCertificate();
    };
    const QSslCertificate before = presented();
    ASSERT_FALSE(before.isNull());

    // Renewed in place: a new key and certificate under the same names.
    ASSERT_TRUE(testcerts::make(certs.path(), "server", "127.0.0.1"));
    const QSslCertificate renewed =
        QSslCertificate::fromPath(certs.filePath("server.pem")).value(0);
    // If both certificates were equal, the comparison after the signal would hold without any
    // reload.
    ASSERT_NE(renewed, before);
    const qint64 pid = server.pid();
    ::kill(pid_t(pid), SIGHUP);
    EXPECT_TRUE(waitUntil([&] { return presented() == renewed; }, 1000));
    EXPECT_EQ(server.pid(), pid);

    // A reload that fails keeps the certificate being served, and says why.
    ASSERT_TRUE(testcerts::make(certs.path(), "other", "127.0.0.1"));
    const auto read = [&](const QString& name) {
        QFile file(certs.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The file is closed when the lambda returns, so its whole content is written before the
    // signal is sent.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(certs.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Kept in memory because the loop overwrites both files. The second row needs the good
    // certificate back, so that only its key is wrong.
    const QByteArray renewedPem = read("server.pem"), renewedKey = read("server.key");
    struct Row {
        const char* name;
        QByteArray pem, key;
        QString logged;
    } rows[] = {
        {"broken certificate", "not a certificate", renewedKey, "holds no PEM certificate"},
        {"another certificate's key", renewedPem, read("other.key"), "does not belong"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(write("server.pem", row.pem) && write("server.key", row.key));
        ::kill(pid_t(pid), SIGHUP);
        // The log line comes first: right after the signal the old certificate would be presented
        // even if the reload had not been tried yet. The two rows look for different texts, so the
        // first message cannot satisfy the second row.
        EXPECT_TRUE(waitUntil([&] { return server.errors().contains(row.logged); }, kWaitMs))
            << server.errors().toStdString();
        EXPECT_EQ(presented(), renewed);
    }
    Client client(server.address());
    EXPECT_FALSE(client.signUp().access.isEmpty());
}

TEST_F(BackendTls, ACertificateWithAnotherCertificatesKeyDoesNotStart) {
    ASSERT_TRUE(testcerts::make(certs.path(), "other", "127.0.0.1"));
    QTemporaryDir data;
    QProcess server;
    server.start(ServerProcess::program(),
                 {"--listen", "127.0.0.1:0", "--data", data.path(), "--tls-cert",
                  certs.filePath("server.pem"), "--tls-key", certs.filePath("other.key")});
    // A server that started in spite of the wrong key would keep running and fail this wait. The
    // exit code means something only after the process has ended.
    ASSERT_TRUE(server.waitForFinished(kWaitMs));
    EXPECT_NE(server.exitCode(), 0);
    EXPECT_FALSE(server.readAllStandardOutput().contains("listening"));
    EXPECT_THAT(server.readAllStandardError().toStdString(),
                ::testing::HasSubstr("does not belong to the certificate"));
}
