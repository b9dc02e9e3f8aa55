#include "BackendHarness.h"

#include "DatabaseBackup.h"

#include <QDateTime>

using namespace backendtest;

namespace {

int runServer(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(ServerProcess::program(), args);
    if (!process.waitForFinished(20000)) return -1;
    return process.exitCode();
}

// The id the server gave a new event; -1 when it was not inserted.
qint64 sendEvent(Client& client, const User& user, const QString& coupleId) {
    const QJsonObject row{{"couple_id", coupleId}, {"sender", user.id}, {"kind", "heart"}};
    const QJsonArray rows =
        client.call(user, "POST", "/rest/v1/events", row, {{"Prefer", "return=representation"}})
            .array();
    return rows.isEmpty() ? -1 : rows.first().toObject().value("id").toInteger();
}

}  // namespace

// A backup, then a renewed session and more events, then the restore: the
// renewed session goes on, every session is still the same account, and the
// event ids go on above every id handed out before the restore.
TEST(BackendRestore, SessionsRenewedAfterTheBackupSurviveAndEventIdsNeverGoBack) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const Pair pair = client.pair();
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);

    const QString copy = server.path("copy.sqlite");
    ASSERT_EQ(runServer({"--data", server.dataDir(), "--backup", copy}), 0);

    // After the copy: the creator renews twice, both send.
    const auto renewed = client.refresh(pair.creator.refresh);
    ASSERT_TRUE(renewed);
    const auto latest = client.refresh(renewed->refresh);
    ASSERT_TRUE(latest);
    ASSERT_GT(sendEvent(client, *latest, pair.coupleId), 0);
    const qint64 lastBefore = sendEvent(client, pair.joiner, pair.coupleId);
    ASSERT_GT(lastBefore, 0);

    EXPECT_EQ(runServer({"--data", server.dataDir(), "--restore", copy}), 1)
        << "a restore under a running server is refused";
    ASSERT_EQ(server.terminate(), 0);
    const qint64 restoredAt = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(runServer({"--data", server.dataDir(), "--restore", copy}), 0);
    ASSERT_TRUE(server.restart());

    // The token the client holds renews once, as the same account; every
    // older one of its line is spent with it.
    const auto again = client.refresh(latest->refresh);
    ASSERT_TRUE(again) << "the session renewed after the backup was lost";
    EXPECT_EQ(again->id, pair.creator.id);
    Reply refused;
    EXPECT_FALSE(client.refresh(latest->refresh, &refused)) << "it stays single-use";
    EXPECT_EQ(refused.object().value("error_code").toString(), "refresh_token_already_used");
    EXPECT_FALSE(client.refresh(renewed->refresh)) << "renewed after the backup, then spent";
    EXPECT_FALSE(client.refresh(pair.creator.refresh)) << "in the copy, unspent there";
    EXPECT_TRUE(client.refresh(pair.joiner.refresh)) << "the partner's session from the copy";
    EXPECT_EQ(client.call(pair.joiner, "GET", "/rest/v1/members").array().size(), 2);

    const qint64 first = sendEvent(client, *again, pair.coupleId);
    EXPECT_GT(first, lastBefore);
    EXPECT_GE(first, DatabaseBackup::eventIdFloor(restoredAt));
    EXPECT_EQ(sendEvent(client, pair.joiner, pair.coupleId), first + 1);
    const QJsonArray seen = client
                                .call(pair.joiner, "GET",
                                      "/rest/v1/events?couple_id=eq." + pair.coupleId + "&id=gt." +
                                          QString::number(lastBefore) + "&select=id")
                                .array();
    EXPECT_EQ(seen.size(), 2) << "what a client that saw every earlier id asks for";
}

// Only tokens the server signed, for an account that exists, newer than
// anything its table knows of the account, are taken without a row.
TEST(BackendRestore, ATokenWithoutARowIsTakenOnlyWhenNothingNewerIsKnown) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const User kept = client.signUp();
    const User revoked = client.signUp();
    const User deleted = client.signUp();
    const QString copy = server.path("copy.sqlite");
    ASSERT_EQ(runServer({"--data", server.dataDir(), "--backup", copy}), 0);
    const auto keptLater = client.refresh(kept.refresh);
    const auto revokedLater = client.refresh(revoked.refresh);
    const auto deletedLater = client.refresh(deleted.refresh);
    ASSERT_TRUE(keptLater && revokedLater && deletedLater);
    ASSERT_EQ(server.terminate(), 0);
    ASSERT_EQ(runServer({"--data", server.dataDir(), "--restore", copy}), 0);
    ASSERT_TRUE(server.restart());

    // In the restored database: a sign-out and an account deletion.
    ASSERT_EQ(client.call(revoked, "POST", "/auth/v1/logout").status, 204);
    ASSERT_EQ(client.rpc(deleted, "delete_my_account").status, 200);
    QString forged = keptLater->refresh;
    forged[forged.lastIndexOf('.') + 2] = forged[forged.lastIndexOf('.') + 2] == 'A' ? 'B' : 'A';
    const struct {
        const char* name;
        QString token;
        bool taken;
    } rows[] = {
        {"forged signature", forged, false},
        {"signed out after it was issued", revokedLater->refresh, false},
        {"account deleted", deletedLater->refresh, false},
        {"renewed after the copy", keptLater->refresh, true},
    };
    for (const auto& row : rows) {
        Reply reply;
        EXPECT_EQ(client.refresh(row.token, &reply).has_value(), row.taken) << row.name;
        if (!row.taken) {
            EXPECT_EQ(reply.object().value("error_code").toString(), "refresh_token_not_found")
                << row.name;
        }
    }
}

TEST(BackendRestore, ACopyThatIsNotTheServersDatabaseChangesNothing) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const User user = client.signUp();
    ASSERT_EQ(server.terminate(), 0);
    QFile junk(server.path("junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    for (const QString& bad : {server.path("junk.sqlite"), server.path("missing.sqlite")})
        EXPECT_EQ(runServer({"--data", server.dataDir(), "--restore", bad}), 1)
            << bad.toStdString();
    ASSERT_TRUE(server.restart());
    EXPECT_TRUE(client.refresh(user.refresh)) << "the database was left as it was";
}
