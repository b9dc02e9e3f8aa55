#include "BackendHarness.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

using namespace backendtest;

TEST(BackendServer, SigtermStopsCleanlyAndARestartKeepsDataAndSessions) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    Pair pair;
    {
        ServerProcess server({}, dataDir);
        ASSERT_TRUE(server.start());
        Client client(server.address());
        pair = client.pair();
        ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "note", {{"text", "kept"}}).status, 201);
        EXPECT_EQ(server.terminate(), 0);
    }
    ServerProcess again({}, dataDir);
    ASSERT_TRUE(again.start());
    Client client(again.address());
    // The signing secret lives on, so tokens issued before still work.
    const QJsonArray events = client.call(pair.joiner, "GET", "/rest/v1/events?select=payload").array();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject().value("payload").toObject().value("text").toString(), "kept");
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
    const auto mode = [](const QString& path) {
        return QFileInfo(path).permissions() &
               (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                QFile::WriteOther | QFile::ExeOther);
    };
    for (const QString& path : {dataDir, dataDir + "/jwt-secret", dataDir + "/backend.sqlite", dataDir + "/objects"}) {
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        EXPECT_EQ(mode(path), QFile::Permissions()) << path.toStdString();
    }
    QFile secret(dataDir + "/jwt-secret");
    secret.open(QIODevice::ReadOnly);
    const QByteArray before = secret.readAll();
    secret.close();
    EXPECT_GE(QByteArray::fromBase64(before.trimmed()).size(), 32);

    // A secret someone made readable is tightened again, and kept.
    QFile::setPermissions(dataDir + "/jwt-secret", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ServerProcess again({}, dataDir);
    ASSERT_TRUE(again.start());
    EXPECT_EQ(mode(dataDir + "/jwt-secret"), QFile::Permissions());
    secret.open(QIODevice::ReadOnly);
    EXPECT_EQ(secret.readAll(), before);
}

TEST(BackendServer, TheUpdateFeedIsServedWithoutAKey) {
    QTemporaryDir folder;
    const QByteArray feed = R"({"build":42,"version":"1.4","url":"https://example.invalid/z.zip","notes":{"tr":"Yeni"}})";
    QFile file(folder.path() + "/version.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(feed);
    file.close();

    ServerProcess withFeed({"--update-feed", file.fileName()});
    ASSERT_TRUE(withFeed.start());
    const Reply served = Client(withFeed.address()).send("GET", "/mac/version.json");
    EXPECT_EQ(served.status, 200);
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
    const QList<Row> rows{
        {"no data folder", {"--listen", "127.0.0.1:0"}},
        {"unreadable address", {"--data", folder.path(), "--listen", "nowhere:port"}},
        {"zero token lifetime", {"--data", folder.path(), "--token-lifetime", "0"}},
        {"unknown option", {"--data", folder.path(), "--colour", "blue"}},
    };
    for (const Row& row : rows) {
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
    ini.write("token-lifetime=120\ninvite-lifetime=60\n");
    ini.close();

    ServerProcess server({"--invite-lifetime", "7200"}, dataDir);
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const Reply signup = client.send("POST", "/auth/v1/signup", "{}", {{"apikey", kKey.toUtf8()}});
    EXPECT_EQ(signup.object().value("expires_in").toInt(), 120);
    const QJsonObject session = signup.object();
    const User user{session.value("user").toObject().value("id").toString(),
                    session.value("access_token").toString(), {}};
    client.createInvite(user);
    const QDateTime expires = QDateTime::fromString(
        client.call(user, "GET", "/rest/v1/vendrix?select=invite_expires_at").array().at(0).toObject()
            .value("invite_expires_at").toString(),
        Qt::ISODateWithMs);
    EXPECT_NEAR(double(QDateTime::currentDateTimeUtc().secsTo(expires)), 7200.0, 30.0);
}
