#include "BackendHarness.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>

#include <memory>

using namespace backendtest;

// Kills the server the moment the last of a burst of inserts is acknowledged
// and checks that a restart on the same folder still has every one of them.
TEST(BackendDurability, EveryAcknowledgedInsertSurvivesAKill) {
    QTemporaryDir folder;
    const QString dataDir = folder.path() + "/data";
    auto first = std::make_unique<ServerProcess>(QStringList{}, dataDir);
    ASSERT_TRUE(first->start());
    Client client(first->address());
    const Pair pair = client.pair();
    const QString object = pair.coupleId + "/kept.jpg";
    ASSERT_EQ(client
                  .send("POST", "/storage/v1/object/surprises/" + object, "photo bytes",
                        {{"apikey", kKey.toUtf8()},
                         {"Authorization", "Bearer " + pair.creator.access.toUtf8()},
                         {"Content-Type", "image/jpeg"},
                         {"x-upsert", "true"}})
                  .status,
              200);

    // Several managers, so many inserts are in flight on parallel connections.
    constexpr int kInserts = 300;
    QList<std::shared_ptr<QNetworkAccessManager>> managers;
    for (int i = 0; i < 4; ++i) managers.append(std::make_shared<QNetworkAccessManager>());
    QSet<QString> acknowledged;
    QList<int> refused;
    int answered = 0;
    for (int i = 0; i < kInserts; ++i) {
        const User& sender = i % 2 ? pair.joiner : pair.creator;
        QNetworkRequest request(QUrl(first->address() + "/rest/v1/events"));
        request.setRawHeader("apikey", kKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + sender.access.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Prefer", "return=minimal");
        const QString text = QString("burst-%1").arg(i);
        const QJsonObject row{{"couple_id", pair.coupleId},
                              {"sender", sender.id},
                              {"kind", "note"},
                              {"payload", QJsonObject{{"text", text}}}};
        QNetworkReply* reply =
            managers[i % managers.size()]->post(request, QJsonDocument(row).toJson());
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, text] {
            ++answered;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // A server short of time may turn an insert away as busy; no other answer.
            if (status == 201) {
                acknowledged.insert(text);
            } else if (status != 503) {
                refused.append(status);
            }
            // The kill follows the last acknowledgement at once, from inside its signal.
            if (answered == kInserts) first->kill();
            reply->deleteLater();
        });
    }
    ASSERT_TRUE(waitUntil([&] { return answered == kInserts; }, 20000));
    EXPECT_EQ(refused, QList<int>{});
    EXPECT_GE(acknowledged.size(), kInserts / 2);
    first.reset();
    managers.clear();

    ServerProcess second({}, dataDir);
    ASSERT_TRUE(second.start());
    Client after(second.address());
    const QJsonArray rows = after
                                .call(pair.joiner, "GET",
                                      "/rest/v1/events?couple_id=eq." + pair.coupleId +
                                          "&order=id.asc&select=id,payload")
                                .array();
    QSet<QString> stored;
    qint64 lastId = 0;
    for (const QJsonValue& row : rows) {
        stored.insert(row.toObject().value("payload").toObject().value("text").toString());
        EXPECT_GT(row.toObject().value("id").toInteger(), lastId);
        lastId = row.toObject().value("id").toInteger();
    }
    for (const QString& text : acknowledged)
        EXPECT_TRUE(stored.contains(text)) << text.toStdString();
    EXPECT_EQ(
        after.call(pair.joiner, "GET", "/storage/v1/object/authenticated/surprises/" + object).body,
        "photo bytes");

    // Ids keep growing after the restart: clients compare them with the last one they saw.
    ASSERT_EQ(after.insertEvent(pair.creator, pair.coupleId, "heart").status, 201);
    const QJsonArray newest =
        after.call(pair.joiner, "GET", "/rest/v1/events?select=id&order=id.desc&limit=1").array();
    EXPECT_GT(newest.at(0).toObject().value("id").toInteger(), lastId);
}
