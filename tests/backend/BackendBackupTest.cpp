/*
 * Checks that a database copied by a separate --backup process is complete while the server goes
 * on writing. Network replies refill a small set of pending inserts and record which texts were
 * acknowledged; the test compares that record with the texts eventTexts() reads from the copy. The
 * load, the backup process and the waiting share one event loop, so waits have to go through
 * waitUntil().
 */
#include "BackendHarness.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

#include <memory>

using namespace backendtest;

namespace {

// The texts of the events in a database file, and whether it passed its
// integrity check; none when it does not open.
std::optional<QSet<QString>> eventTexts(const QString& file) {
    // Qt keeps connections in a global list by name, so a random name avoids a clash with another
    // open one. The inner block destroys the database handle and its queries before
    // removeDatabase(), which requires that nothing uses the connection any more.
    const QString name = QUuid::createUuid().toString();
    std::optional<QSet<QString>> texts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        // Without the read-only option SQLite would create a missing file, and an absent copy
        // would look like an empty database.
        db.setConnectOptions("QSQLITE_OPEN_READONLY");
        QSqlQuery check(db);
        if (db.open() && check.exec("PRAGMA integrity_check") && check.next() &&
            check.value(0).toString() == "ok") {
            QSqlQuery rows(db);
            // The set is created only after the query succeeded, so an empty table gives an empty
            // set and a failure gives no value.
            if (rows.exec("SELECT json_extract(payload, '$.text') FROM events")) {
                texts.emplace();
                while (rows.next()) texts->insert(rows.value(0).toString());
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return texts;
}

}  // namespace

// A copy made by a second process while inserts keep arriving opens whole
// and holds every insert acknowledged before it began; the server loses none.
TEST(BackendBackup, ACopyUnderWriteLoadHoldsEveryAcknowledgedEvent) {
    ServerProcess server;
    ASSERT_TRUE(server.start());
    Client client(server.address());
    const Pair pair = client.pair();

    QNetworkAccessManager network;
    QSet<QString> acknowledged;
    int sent = 0;
    int failed = 0;
    // Keeps four inserts in flight until told to stop.
    bool load = true;
    // A std::function, because the finished handler calls it again to replace the insert that just
    // ended. It captures the locals by reference, so they must outlive the pending replies.
    std::function<void()> insert = [&] {
        const QString text = QString("load-%1").arg(sent++);
        QNetworkRequest request(QUrl(server.address() + "/rest/v1/events"));
        request.setRawHeader("apikey", kKey.toUtf8());
        request.setRawHeader("Authorization", "Bearer " + pair.creator.access.toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("Prefer", "return=minimal");
        const QJsonObject row{{"couple_id", pair.coupleId},
                              {"sender", pair.creator.id},
                              {"kind", "note"},
                              {"payload", QJsonObject{{"text", text}}}};
        QNetworkReply* reply = network.post(request, QJsonDocument(row).toJson());
        // The reply and its text are captured by value, since both variables are gone by the time
        // the answer arrives.
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, text] {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 201)
                acknowledged.insert(text);
            else
                ++failed;
            reply->deleteLater();
            if (load) insert();
        });
    };
    for (int i = 0; i < 4; ++i) insert();
    ASSERT_TRUE(waitUntil([&] { return acknowledged.size() >= 400; }, 20000));

    // Taken before the process starts: these are the texts the copy must hold. Later ones may or
    // may not be in it.
    const QSet<QString> before = acknowledged;
    const QString copy = server.path("copy.sqlite");
    QProcess backup;
    backup.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    backup.start(ServerProcess::program(), {"--data", server.dataDir(), "--backup", copy});
    ASSERT_TRUE(waitUntil([&] { return backup.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(backup.exitCode(), 0);
    // Read before the load stops, so it counts just the inserts acknowledged while the backup
    // process ran.
    const qsizetype during = acknowledged.size() - before.size();
    load = false;
    // Waits until each insert sent has been counted as acknowledged or failed, which leaves no
    // handler pending.
    ASSERT_TRUE(waitUntil([&] { return acknowledged.size() + failed == sent; }, 10000));
    EXPECT_EQ(failed, 0);
    EXPECT_GT(during, 0) << "the server stopped writing while the copy was made";

    const auto copied = eventTexts(copy);
    ASSERT_TRUE(copied) << "the copy does not open whole";
    for (const QString& text : before) EXPECT_TRUE(copied->contains(text)) << text.toStdString();
    EXPECT_TRUE(copied->size() <= acknowledged.size());

    // A second copy replaces the first one whole.
    ASSERT_EQ(
        QProcess::execute(ServerProcess::program(), {"--data", server.dataDir(), "--backup", copy}),
        0);
    const auto again = eventTexts(copy);
    ASSERT_TRUE(again);
    // The load has ended by now, so this copy is held to the full set and not just to the
    // snapshot.
    for (const QString& text : acknowledged)
        EXPECT_TRUE(again->contains(text)) << text.toStdString();
}
