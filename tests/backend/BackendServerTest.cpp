/*
 * Runs the backend as a process of its own and checks what shows from outside: exit codes, files
 * and their permissions, HTTP answers, memory and thread wake-ups. Tests about restarts confine
 * the first ServerProcess to an inner block and then start a second on the same data folder, so
 * whatever the second one knows comes from that folder. Requests go through Client where a
 * well-formed one will do, and through exchange() where the head has to be oversized or
 * contradictory. The memory and idleness tests read /proc and so depend on Linux.
 */
#include "BackendHarness.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QUrl>

#include <iostream>
#include <limits>

using namespace backendtest;

namespace {

// The defaults stand for no complete answer. A status of 0 matches none of the expected codes, so
// a failed connection or a timeout shows up in the caller as a wrong status.
struct RawAnswer {
    int status = 0;
    QByteArray body;
    qint64 ms = -1;  // from the end of the head to the whole answer
};

// Sends `head`, then `bodyBytes` of body in pieces, on a connection of its
// own, and reads the answer.
RawAnswer exchange(const QString& address, const QByteArray& head, qint64 bodyBytes) {
    const QUrl url(address);
    QTcpSocket socket;
    socket.connectToHost(url.host(), quint16(url.port()));
    RawAnswer answer;
    if (!socket.waitForConnected(kWaitMs)) return answer;
    socket.write(head);
    // Started once the head is written and before any of the body, so a server that waits for the
    // body before answering is charged for that time.
    QElapsedTimer clock;
    clock.start();
    const QByteArray piece(1024 * 1024, 'a');
    // Only whole pieces are written: 32 << 20 bytes make 32 writes, and 0 makes none. The socket
    // buffers what the connection cannot take yet, so an early answer can be read while part of
    // the body is still unsent.
    for (qint64 sent = 0; sent < bodyBytes; sent += piece.size()) socket.write(piece);
    QByteArray response;
    const bool complete = waitUntil([&] {
        response += socket.readAll();
        const qsizetype end = response.indexOf("\r\n\r\n");
        if (end < 0) return false;
        // Lower-casing a copy leaves the offsets valid for the original. The header name with its
        // colon is 15 characters long, so the value runs from at + 15 to the end of that line.
        // Without the header, the answer counts as complete as soon as its head is.
        const qsizetype at = response.toLower().indexOf("content-length:");
        const qsizetype length =
            at < 0
                ? 0
                : response.mid(at + 15, response.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        // The 4 covers the two line breaks that close the head: with end at 100 and a length of
        // 20, the answer is whole at 124 bytes.
        return response.size() >= end + 4 + length;
    });
    if (!complete) return answer;
    answer.ms = clock.elapsed();
    // The rest of the body goes out too, until the server hangs up.
    waitUntil([&] {
        return socket.bytesToWrite() == 0 || socket.state() != QAbstractSocket::ConnectedState;
    });
    // In "HTTP/1.1 413" the version fills positions 0 to 7 and a space position 8, so the code is
    // found at 9 to 11.
    answer.status = response.mid(9, 3).toInt();
    answer.body = response.mid(response.indexOf("\r\n\r\n") + 4);
    return answer;
}

// The most memory the process ever held, in KiB.
qint64 peakMemoryKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:   20480 kB". Dropping the six characters of the label and
        // trimming leaves the number as the first word, here 20480.
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    // Reached when the process is gone or has no such line. The memory test asserts that its first
    // reading is above 0, which catches this.
    return -1;
}

}  // namespace

TEST(BackendServer, SigtermStopsCleanlyAndARestartKeepsDataAndSessions) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    // Declared outside the block because the tokens of the first run are used against the second
    // server.
    Pair pair;
    {
        ServerProcess server({}, dataDir);
        ASSERT_TRUE(server.start());
        Client client(server.address());
        pair = client.pair();
        ASSERT_EQ(
            client.insertEvent(pair.creator, pair.coupleId, "note", {{"text", "kept"}}).status,
            201);
        EXPECT_EQ(server.terminate(), 0);
    }
    ServerProcess again({}, dataDir);
    ASSERT_TRUE(again.start());
    Client client(again.address());
    // The signing secret lives on, so tokens issued before still work.
    const QJsonArray events =
        client.call(pair.joiner, "GET", "/rest/v1/events?select=payload").array();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject().value("payload").toObject().value("text").toString(), "kept");
    // Checked apart from the read above, which used the access token: a restart could keep one
    // kind of token working and lose the other.
    EXPECT_TRUE(client.refresh(pair.joiner.refresh));
}

TEST(BackendServer, TheDataFolderIsTheOwnersAlone) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    {
        ServerProcess server({}, dataDir);
        ASSERT_TRUE(server.start());
        Client(server.address()).signUp();
    }
    // Keeps only the bits for group and others. Mode 0600 gives the empty set, while 0640 would
    // leave ReadGroup and fail the comparison.
    const auto mode = [](const QString& path) {
        return QFileInfo(path).permissions() &
               (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                QFile::WriteOther | QFile::ExeOther);
    };
    for (const QString& path :
         {dataDir, dataDir + "/jwt-secret", dataDir + "/backend.sqlite", dataDir + "/objects"}) {
        // A path that does not exist has no permission bits either and would pass the mode check,
        // so existence is asserted first.
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(mode(path), QFile::Permissions()) << path.toStdString();
    }
    QFile secret(dataDir + "/jwt-secret");
    secret.open(QIODevice::ReadOnly);
    const QByteArray before = secret.readAll();
    secret.close();
    // The file holds Base64 text, so the length is taken after decoding: at least 32 bytes, or 256
    // bits.
    EXPECT_GE(QByteArray::fromBase64(before.trimmed()).size(), 32);

    // A secret someone made readable is tightened again, and kept.
    QFile::setPermissions(dataDir + "/jwt-secret",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ServerProcess again({}, dataDir);
    ASSERT_TRUE(again.start());
    EXPECT_EQ(mode(dataDir + "/jwt-secret"), QFile::Permissions());
    secret.open(QIODevice::ReadOnly);
    // A newly made secret would have tight permissions as well. Only comparing the bytes shows
    // that the old one was kept.
    EXPECT_EQ(secret.readAll(), before);
}

TEST(BackendServer, TheUpdateFeedIsServedWithoutAKey) {
    QTemporaryDir folder;
    const QByteArray feed =
        R"({"build":42,"version":"1.4","url":"https://example.invalid/z.zip","notes":{"tr":"Yeni"}})";
    QFile file(folder.path() + "/version.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(feed);
    file.close();

    ServerProcess withFeed({"--update-feed", file.fileName()});
    ASSERT_TRUE(withFeed.start());
    const Reply served = Client(withFeed.address()).send("GET", "/mac/version.json");
    EXPECT_EQ(served.status, 200);
    // Compared byte for byte, so the file has to be passed on as it is. Parsing the JSON and
    // writing it again could reorder its fields.
    EXPECT_EQ(served.body, feed);
    EXPECT_EQ(served.contentType, "application/json");

    ServerProcess withoutFeed;
    ASSERT_TRUE(withoutFeed.start());
    const Reply missing = Client(withoutFeed.address()).send("GET", "/mac/version.json");
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.message().isEmpty());
}

TEST(BackendServer, BadSettingsStopItWithAMessage) {
    struct Row {
        const char* name;
        QStringList args;
    };
    QTemporaryDir folder;
    // Each row spoils one thing. The first leaves out --data, and the last names a file that is
    // never created in the temporary folder.
    const QList<Row> rows{
        {"no data folder", {"--listen", "127.0.0.1:0"}},
        {"unreadable address", {"--data", folder.path(), "--listen", "nowhere:port"}},
        {"zero token lifetime", {"--data", folder.path(), "--token-lifetime", "0"}},
        {"unknown option", {"--data", folder.path(), "--colour", "blue"}},
        {"missing settings file", {"--data", folder.path(), "--config", folder.filePath("none")}},
    };
    for (const Row& row : rows) {
        // Run directly instead of through ServerProcess, because here the program has to end by
        // itself. If it accepted a row's settings and began to serve, waitForFinished() would time
        // out and name the row.
        QProcess process;
        process.start(QStringLiteral(ZINVO_BUILD_DIR "/backend/zinvo-backend"), row.args);
        ASSERT_TRUE(process.waitForFinished(kWaitMs)) << row.name;
        EXPECT_EQ(process.exitCode(), 2) << row.name;
        EXPECT_TRUE(process.readAllStandardError().contains("zinvo-backend:")) << row.name;
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty()) << row.name;
    }
}

TEST(BackendServer, TheIniFileSetsDefaultsTheCommandLineOverrides) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    QDir().mkpath(dataDir);
    QFile ini(dataDir + "/backend.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // token-lifetime is set only here, invite-lifetime on the command line too, so one run shows a
    // default taken from the file and another one overridden.
    ini.write("token-lifetime=120\ninvite-lifetime=60\n");
    ini.close();

    ServerProcess server({"--invite-lifetime", "7200"}, dataDir);
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const Reply signup = client.send("POST", "/auth/v1/signup", "{}", {{"apikey", kKey.toUtf8()}});
    EXPECT_EQ(signup.object().value("expires_in").toInt(), 120);
    const QJsonObject session = signup.object();
    // Put together by hand because the sign-up was sent as a plain request to read expires_in. The
    // refresh token stays empty, as nothing below refreshes.
    const User user{session.value("user").toObject().value("id").toString(),
                    session.value("access_token").toString(),
                    {}};
    client.createInvite(user);
    const QDateTime expires =
        QDateTime::fromString(client.call(user, "GET", "/rest/v1/vendrix?select=invite_expires_at")
                                  .array()
                                  .at(0)
                                  .toObject()
                                  .value("invite_expires_at")
                                  .toString(),
                              Qt::ISODateWithMs);
    // The 30 seconds allow for the time that passes between creating the invite and reading the
    // clock here. The file's value of 60 would miss 7200 by far more.
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(expires)), 7200.0, 30.0);
}

// An installation keeps its settings apart from its data: the named file
// wins over the data folder's, and sets the key clients must send.
TEST(BackendServer, TheSettingsFileWinsOverTheDataFolders) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    QDir().mkpath(dataDir);
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        // ASSERT_TRUE returns from the function it stands in, here only the lambda, which has to
        // return void for that. The QFile closes when the call ends, so the text is written out
        // before the server starts.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Both files set the same option to different values, so expires_in tells which one was used:
    // 120 for the data folder's, 300 for the named one.
    write(dataDir + "/backend.ini", "token-lifetime=120\n");
    write(folder.path() + "/settings.ini",
          "# the couple's server\ntoken-lifetime=300\nkey=zinvo_couple_pk_Test\n");

    ServerProcess server({"--config", folder.path() + "/settings.ini"}, dataDir);
    ASSERT_TRUE(server.start());
    Client client(server.address());
    // The harness's usual key has to stop working once the file sets another, not merely be joined
    // by it.
    EXPECT_EQ(client.send("POST", "/auth/v1/signup", "{}", {{"apikey", kKey.toUtf8()}}).status,
              401);
    const Reply signup =
        client.send("POST", "/auth/v1/signup", "{}", {{"apikey", "zinvo_couple_pk_Test"}});
    EXPECT_EQ(signup.object().value("expires_in").toInt(), 300);
}

TEST(BackendServer, OversizedRequestsAreRefusedFromTheirHeadAlone) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const User warmUp = client.signUp();  // the first requests' own allocations
    ASSERT_EQ(client.call(warmUp, "GET", "/rest/v1/members").status, 200);
    // This figure is a high-water mark that does not fall, so the difference taken later includes
    // memory that was given back in between.
    const qint64 peakBefore = peakMemoryKb(server.pid());
    ASSERT_GT(peakBefore, 0);

    // A wrong key too: nothing of the body may be kept to find that out.
    const QByteArray start =
        "POST /storage/v1/object/surprises/x/y.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: "
        "wrong\r\n";
    struct Row {
        const char* name;
        QByteArray head;
        qint64 bodyBytes;
        int status;
    };
    // The limit is 15 MiB, or 15728640 bytes, so 15728641 is the first length refused. Rows with 0
    // body bytes can be answered only from the head. Getting these codes and not 401, despite the
    // wrong key, shows that the head's form and length are judged first.
    const QList<Row> rows{
        {"declares 300 MB and sends 32 MB of them", start + "Content-Length: 314572800\r\n\r\n",
         32 << 20, 413},
        {"one byte over the limit", start + "Content-Length: 15728641\r\n\r\n", 0, 413},
        {"no length given up front", start + "Transfer-Encoding: chunked\r\n\r\n", 0, 411},
        {"two lengths", start + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 0, 400},
        {"a head of 80 KB", start + "X-Filler: " + QByteArray(80 * 1024, 'a') + "\r\n\r\n", 0, 431},
    };
    for (const Row& row : rows) {
        const RawAnswer answer = exchange(server.address(), row.head, row.bodyBytes);
        EXPECT_EQ(answer.status, row.status) << row.name;
        EXPECT_FALSE(
            QJsonDocument::fromJson(answer.body).object().value("message").toString().isEmpty())
            << row.name;
        EXPECT_LT(answer.ms, 2000) << row.name;
    }
    // Both sides are in KiB. The allowance is 16 MiB, half of the 32 MiB the first row sends, so a
    // server that kept that body would exceed it.
    EXPECT_LT(peakMemoryKb(server.pid()) - peakBefore, 16 * 1024) << "the refused body was kept";

    const User user = client.signUp();
    EXPECT_EQ(client.call(user, "GET", "/rest/v1/members").status, 200);
}

TEST(BackendServer, LeftoversOfUnfinishedWritesAreClearedAtStart) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    {
        // This run also creates objects/.staging. QFile makes no folders, so the leftover could
        // not be written below without it.
        ServerProcess server({}, dataDir);
        ASSERT_TRUE(server.start());
        EXPECT_EQ(server.terminate(), 0);
    }
    const QString leftover = dataDir + "/objects/.staging/5B0E2C1A-0000-4000-8000-00000000000A";
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half an upload");
    file.close();

    ServerProcess again({}, dataDir);
    ASSERT_TRUE(again.start());
    // Looked at right after start() with no waiting, so the clearing has to be finished by the
    // time the server counts as started.
    EXPECT_FALSE(QFileInfo::exists(leftover));
}

namespace {

// Context switches of all the process's threads so far: each is a wake-up.
qint64 wakeUps(qint64 pid) {
    qint64 total = 0;
    // The kernel keeps these counts per thread, each in a folder of its own under task, hence the
    // sum.
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(QStringLiteral("/proc/%1/task/%2/status").arg(pid).arg(task));
        // A thread can end between the listing and this open. Its file is then gone and the thread
        // is skipped.
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // Matches both the voluntary and the nonvoluntary line: a thread showing 150 and 7
            // adds 157.
            if (line.contains("ctxt_switches:"))
                total += line.split(':').last().trimmed().toLongLong();
        }
    }
    return total;
}

}  // namespace

TEST(BackendServer, AnIdleServerSleepsAfterItsWrites) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    {
        Client client(server.address());
        const Pair pair = client.pair();
        ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "note").status, 201);
    }
    // The last checkpoint and closes settle, later on a busy machine: the
    // quietest of a few seconds counts. A checkpoint loop that polls wakes 20
    // times in every one of them.
    qint64 woke = std::numeric_limits<qint64>::max();
    for (int second = 0; second < 5 && woke > 4; ++second) {
        const qint64 before = wakeUps(server.pid());
        // A condition that is never true turns this into a plain wait of 1000 ms.
        waitUntil([] { return false; }, 1000);
        woke = std::min(woke, wakeUps(server.pid()) - before);
    }
    std::cout << "idle server woke " << woke << " times in its quietest second\n";
    EXPECT_LE(woke, 4);
}
