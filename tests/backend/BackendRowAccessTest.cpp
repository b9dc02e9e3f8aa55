#include "BackendHarness.h"

#include <QDateTime>

using namespace backendtest;

namespace {

class BackendRowAccess : public BackendFixture {
protected:
    // Everything a member of the pair can read, to compare before and after.
    QJsonObject snapshot(const User& user) {
        QJsonObject all;
        for (const QString& path : {"/rest/v1/members?order=user_id", "/rest/v1/vendrix",
                                    "/rest/v1/events?order=id", "/rest/v1/shared_state?order=key",
                                    "/rest/v1/characters"}) {
            all.insert(path, client.call(user, "GET", path).array());
        }
        return all;
    }
    Reply putState(const User& user, const QString& coupleId, const QString& key,
                   const QJsonValue& value, const QString& updatedBy) {
        return client.call(user, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
                           QJsonObject{{"couple_id", coupleId}, {"key", key}, {"value", value},
                                       {"updated_by", updatedBy}},
                           {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    }
};

QStringList column(const QJsonArray& rows, const QString& name) {
    QStringList values;
    for (const QJsonValue& row : rows) values.append(row.toObject().value(name).toVariant().toString());
    return values;
}

}  // namespace

TEST_F(BackendRowAccess, MembersReadOnlyTheirOwnPair) {
    const Pair ours = client.pair();
    const Pair theirs = client.pair();
    ASSERT_EQ(client.insertEvent(theirs.creator, theirs.coupleId, "heart").status, 201);
    ASSERT_EQ(putState(theirs.creator, theirs.coupleId, "games", QJsonObject{{"x", 1}}, theirs.creator.id).status, 201);
    const User loner = client.signUp();

    struct Row {
        const char* name;
        QString path;
    };
    const QList<Row> rows{
        {"their events by pair", "/rest/v1/events?couple_id=eq." + theirs.coupleId},
        {"their events by sender", "/rest/v1/events?sender=eq." + theirs.creator.id},
        {"their shared state", "/rest/v1/shared_state?couple_id=eq." + theirs.coupleId},
        {"their pair row", "/rest/v1/vendrix?id=eq." + theirs.coupleId},
        {"their member rows", "/rest/v1/members?couple_id=eq." + theirs.coupleId},
        {"a member row by id", "/rest/v1/members?user_id=eq." + theirs.joiner.id},
    };
    for (const Row& row : rows) {
        for (const User& user : {ours.creator, loner}) {
            const Reply reply = client.call(user, "GET", row.path);
            EXPECT_EQ(reply.status, 200) << row.name;
            EXPECT_TRUE(reply.array().isEmpty()) << row.name << ": " << reply.body.constData();
        }
    }
    QStringList seen = column(client.call(ours.creator, "GET", "/rest/v1/members?select=user_id").array(), "user_id");
    seen.sort();
    QStringList expected{ours.creator.id, ours.joiner.id};
    expected.sort();
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(column(client.call(loner, "GET", "/rest/v1/members").array(), "user_id"), QStringList());
    EXPECT_EQ(client.call(ours.joiner, "GET", "/rest/v1/members?select=avatar&user_id=neq." + ours.joiner.id)
                  .array().size(),
              1);
}

TEST_F(BackendRowAccess, RefusedWritesAreRefusedAndChangeNothing) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    const User outsider = client.signUp();
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart", {{"text", "hi"}}).status, 201);
    ASSERT_EQ(putState(pair.creator, pair.coupleId, "goals", QJsonArray{1}, pair.creator.id).status, 201);
    const QJsonObject before = snapshot(pair.joiner);
    const QJsonObject otherBefore = snapshot(other.joiner);

    auto event = [](const QString& coupleId, const QString& senderId) {
        return QJsonObject{{"couple_id", coupleId}, {"sender", senderId}, {"kind", "heart"}};
    };
    auto withPhoto = [&](const QJsonValue& path) {
        QJsonObject row = event(pair.coupleId, pair.creator.id);
        row.insert("photo_path", path);
        return row;
    };
    auto withExtra = [&](const QString& key, const QJsonValue& value) {
        QJsonObject row = event(pair.coupleId, pair.creator.id);
        row.insert(key, value);
        return row;
    };
    const QString p = pair.coupleId;
    struct Row {
        const char* name;
        User user;
        QByteArray method;
        QString path;
        QJsonValue body;
        int status;
    };
    const QList<Row> rows{
        {"outsider into the pair", outsider, "POST", "/rest/v1/events", event(p, outsider.id), 403},
        {"member of another pair", other.creator, "POST", "/rest/v1/events", event(p, other.creator.id), 403},
        {"forged sender", pair.creator, "POST", "/rest/v1/events", event(p, pair.joiner.id), 403},
        {"into another pair", pair.creator, "POST", "/rest/v1/events", event(other.coupleId, pair.creator.id), 403},
        {"photo of another pair", pair.creator, "POST", "/rest/v1/events", withPhoto(other.coupleId + "/x.jpg"), 403},
        {"photo climbing out", pair.creator, "POST", "/rest/v1/events", withPhoto(p + "/../" + other.coupleId + "/x.jpg"), 403},
        {"photo with empty segment", pair.creator, "POST", "/rest/v1/events", withPhoto(p + "//x.jpg"), 403},
        {"photo of the folder itself", pair.creator, "POST", "/rest/v1/events", withPhoto(p), 403},
        {"absolute photo path", pair.creator, "POST", "/rest/v1/events", withPhoto("/" + p + "/x.jpg"), 403},
        {"photo path not text", pair.creator, "POST", "/rest/v1/events", withPhoto(12), 400},
        {"event id chosen by client", pair.creator, "POST", "/rest/v1/events", withExtra("id", 999999), 400},
        {"unknown column", pair.creator, "POST", "/rest/v1/events", withExtra("mood", "x"), 400},
        {"kind not text", pair.creator, "POST", "/rest/v1/events", withExtra("kind", 3), 400},
        {"several rows at once", pair.creator, "POST", "/rest/v1/events", QJsonArray{event(p, pair.creator.id)}, 400},
        {"partner's member row", pair.creator, "PATCH", "/rest/v1/members?user_id=eq." + pair.joiner.id, QJsonObject{{"name", "x"}}, 403},
        {"all visible member rows", pair.creator, "PATCH", "/rest/v1/members", QJsonObject{{"name", "x"}}, 403},
        {"own pair id", pair.creator, "PATCH", "/rest/v1/members?user_id=eq." + pair.creator.id, QJsonObject{{"couple_id", other.coupleId}}, 403},
        {"name and pair id together", pair.creator, "PATCH", "/rest/v1/members?user_id=eq." + pair.creator.id, QJsonObject{{"name", "x"}, {"couple_id", other.coupleId}}, 403},
        {"new member row", outsider, "POST", "/rest/v1/members", QJsonObject{{"user_id", outsider.id}, {"couple_id", p}, {"name", "o"}}, 403},
        {"new pair row", outsider, "POST", "/rest/v1/vendrix", QJsonObject{{"id", "x"}, {"created_by", outsider.id}}, 403},
        {"character row", pair.creator, "POST", "/rest/v1/characters", QJsonObject{{"id", "x"}, {"user_id", pair.creator.id}}, 403},
        {"state of another pair", pair.creator, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
         QJsonObject{{"couple_id", other.coupleId}, {"key", "goals"}, {"value", QJsonArray{}}}, 403},
        {"outsider's state", outsider, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
         QJsonObject{{"couple_id", p}, {"key", "goals"}, {"value", QJsonArray{}}}, 403},
        {"report as someone else", pair.creator, "POST", "/rest/v1/reports",
         QJsonObject{{"reporter", pair.joiner.id}, {"kind", "block"}, {"reason", "x"}}, 403},
        {"state under a key the client never uses", pair.creator, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
         QJsonObject{{"couple_id", p}, {"key", "hoard-1"}, {"value", QJsonArray{}}}, 400},
        {"state of half a megabyte", pair.creator, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
         QJsonObject{{"couple_id", p}, {"key", "list"}, {"value", QJsonArray{QString(600 * 1024, 'x')}}}, 400},
        {"payload beyond its limit", pair.creator, "POST", "/rest/v1/events",
         withExtra("payload", QJsonObject{{"text", QString(130 * 1024, 'x')}}), 400},
        {"kind of a kilobyte", pair.creator, "POST", "/rest/v1/events", withExtra("kind", QString(1024, 'k')), 400},
        {"name of a kilobyte", pair.creator, "PATCH", "/rest/v1/members?user_id=eq." + pair.creator.id,
         QJsonObject{{"name", QString(1024, 'n')}}, 400},
        {"report reason of 100 KB", pair.creator, "POST", "/rest/v1/reports",
         QJsonObject{{"reporter", pair.creator.id}, {"kind", "block"}, {"reason", QString(100 * 1024, 'r')}}, 400},
        {"name of 300 letters", pair.creator, "PATCH", "/rest/v1/members?user_id=eq." + pair.creator.id,
         QJsonObject{{"name", QString(300, 'n')}}, 400},
        {"body beyond a megabyte", pair.creator, "POST", "/rest/v1/reports",
         QJsonObject{{"reporter", pair.creator.id}, {"kind", "block"}, {"reason", QString(1100 * 1024, 'r')}}, 413},
        {"pair name of a kilobyte", outsider, "POST", "/rest/v1/rpc/create_couple",
         QJsonObject{{"p_name", QString(1024, 'n')}}, 400},
        {"delete events", pair.creator, "DELETE", "/rest/v1/events?couple_id=eq." + p, QJsonValue::Undefined, 405},
    };
    for (const Row& row : rows) {
        const Reply reply = client.call(row.user, row.method, row.path, row.body,
                                        {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
        EXPECT_EQ(reply.status, row.status) << row.name << ": " << reply.body.constData();
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
    EXPECT_EQ(snapshot(pair.joiner), before);
    EXPECT_EQ(snapshot(other.joiner), otherBefore);
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/reports").status, 403);  // insert-only
}

TEST_F(BackendRowAccess, AllowedWritesLandAsTheServerRecordsThem) {
    const Pair pair = client.pair();
    // An event without payload gets the empty object; the partner reads it back.
    ASSERT_EQ(client.call(pair.creator, "POST", "/rest/v1/events",
                          QJsonObject{{"couple_id", pair.coupleId}, {"sender", pair.creator.id}, {"kind", "left"}},
                          {{"Prefer", "return=minimal"}}).status,
              201);
    const QString photo = pair.coupleId + "/" + QString("0A1B2C3D-0000-4000-8000-000000000001") + ".jpg";
    ASSERT_EQ(client.insertEvent(pair.joiner, pair.coupleId, "surprise", {{"text", "ü🎁"}}, photo).status, 201);
    const QJsonArray events = client.call(pair.joiner, "GET", "/rest/v1/events?couple_id=eq." + pair.coupleId +
                                                                  "&order=id.asc&select=id,sender,kind,payload,photo_path")
                                  .array();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].toObject().value("payload").toObject(), QJsonObject());
    EXPECT_TRUE(events[0].toObject().value("photo_path").isNull());
    EXPECT_EQ(events[1].toObject().value("payload").toObject().value("text").toString(), "ü🎁");
    EXPECT_EQ(events[1].toObject().value("photo_path").toString(), photo);
    EXPECT_GT(events[1].toObject().value("id").toInteger(), events[0].toObject().value("id").toInteger());

    // Own name and avatar may change, and the partner sees it.
    EXPECT_EQ(client.call(pair.joiner, "PATCH", "/rest/v1/members?user_id=eq." + pair.joiner.id,
                          QJsonObject{{"avatar", "cat"}, {"name", "Bo"}}).status,
              204);
    const QJsonObject seen =
        client.call(pair.creator, "GET", "/rest/v1/members?select=name,avatar&user_id=neq." + pair.creator.id)
            .array().at(0).toObject();
    EXPECT_EQ(seen.value("avatar").toString(), "cat");
    EXPECT_EQ(seen.value("name").toString(), "Bo");

    const Reply report = client.call(pair.creator, "POST", "/rest/v1/reports",
                                     QJsonObject{{"reporter", pair.creator.id}, {"kind", "block"}, {"reason", "r"},
                                                 {"couple_id", pair.coupleId}, {"excerpt", "e"}},
                                     {{"Prefer", "return=minimal"}});
    EXPECT_EQ(report.status, 201);
    EXPECT_TRUE(report.body.isEmpty());
}

TEST_F(BackendRowAccess, EventQueriesFollowTheCatchUpShapes) {
    const Pair pair = client.pair();
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(client.insertEvent(i % 2 ? pair.joiner : pair.creator, pair.coupleId, "note",
                                     {{"text", QString::number(i)}}).status,
                  201);
    }
    const QJsonArray all = client.call(pair.creator, "GET", "/rest/v1/events?couple_id=eq." + pair.coupleId +
                                                                "&id=gt.0&order=id.asc&select=id,sender,kind,payload,photo_path")
                               .array();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0].toObject().keys(), (QStringList{"id", "kind", "payload", "photo_path", "sender"}));
    const qint64 third = all[2].toObject().value("id").toInteger();
    const QJsonArray after = client.call(pair.creator, "GET", QString("/rest/v1/events?couple_id=eq.%1&id=gt.%2"
                                                                      "&order=id.asc&select=id,payload")
                                                                  .arg(pair.coupleId).arg(third))
                                 .array();
    EXPECT_EQ(column(after, "payload").size(), 2);
    EXPECT_EQ(after[0].toObject().value("payload").toObject().value("text").toString(), "3");
    const QJsonArray newest = client.call(pair.joiner, "GET", "/rest/v1/events?couple_id=eq." + pair.coupleId +
                                                                  "&select=id&order=id.desc&limit=1")
                                  .array();
    ASSERT_EQ(newest.size(), 1);
    EXPECT_EQ(newest[0].toObject().value("id"), all[4].toObject().value("id"));
    EXPECT_EQ(newest[0].toObject().keys(), QStringList{"id"});
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/events?id=gt.abc").status, 400);
}

TEST_F(BackendRowAccess, ASingleObjectIsAnsweredOnlyForExactlyOneRow) {
    const Pair pair = client.pair();
    const Headers single{{"Accept", "application/vnd.pgrst.object+json"}};
    const Reply pairRow = client.call(pair.creator, "GET", "/rest/v1/vendrix?select=id", QJsonValue::Undefined, single);
    EXPECT_EQ(pairRow.status, 200);
    EXPECT_EQ(pairRow.object().value("id").toString(), pair.coupleId) << pairRow.body.constData();
    const struct {
        const char* path;
        int rows;
    } refused[] = {{"/rest/v1/members?select=user_id", 2}, {"/rest/v1/events?select=id", 0}};
    for (const auto& c : refused) {
        const Reply reply = client.call(pair.creator, "GET", c.path, QJsonValue::Undefined, single);
        EXPECT_EQ(reply.status, 406) << c.path;
        EXPECT_EQ(reply.object().value("code").toString(), "PGRST116") << c.path;
        EXPECT_TRUE(reply.object().value("details").toString().contains(QString::number(c.rows))) << c.path;
    }
    // Without the header the rows stay a list.
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/members").array().size(), 2);
}

TEST_F(BackendRowAccess, SharedStateUpsertReplacesByPairAndKey) {
    const Pair pair = client.pair();
    const Pair other = client.pair();
    ASSERT_EQ(putState(pair.creator, pair.coupleId, "games", QJsonObject{{"rev", 1}}, pair.creator.id).status, 201);
    ASSERT_EQ(putState(other.creator, other.coupleId, "games", QJsonObject{{"rev", 100}}, other.creator.id).status, 201);
    const QString path = "/rest/v1/shared_state?couple_id=eq." + pair.coupleId + "&key=eq.games&select=value,updated_at";
    const QDateTime firstWrite = QDateTime::fromString(
        client.call(pair.joiner, "GET", path).array().at(0).toObject().value("updated_at").toString(), Qt::ISODateWithMs);
    ASSERT_TRUE(firstWrite.isValid());

    // The writer claims to be the partner: the server records who really wrote.
    ASSERT_EQ(putState(pair.joiner, pair.coupleId, "games", QJsonObject{{"rev", 2}}, pair.creator.id).status, 201);
    ASSERT_EQ(putState(pair.joiner, pair.coupleId, "list", QJsonArray{"milk"}, pair.joiner.id).status, 201);
    const QJsonArray rows = client.call(pair.creator, "GET", "/rest/v1/shared_state?couple_id=eq." + pair.coupleId +
                                                                 "&key=eq.games&select=value,updated_at,updated_by")
                                .array();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("value").toObject().value("rev").toInt(), 2);
    EXPECT_EQ(rows[0].toObject().value("updated_by").toString(), pair.joiner.id);
    EXPECT_GE(QDateTime::fromString(rows[0].toObject().value("updated_at").toString(), Qt::ISODateWithMs), firstWrite);
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/shared_state").array().size(), 2);
    EXPECT_EQ(client.call(other.creator, "GET", "/rest/v1/shared_state?key=eq.games&select=value")
                  .array().at(0).toObject().value("value").toObject().value("rev").toInt(),
              100);
    // Without merge-duplicates the same key is a conflict, as a plain insert.
    const Reply plain = client.call(pair.creator, "POST", "/rest/v1/shared_state",
                                    QJsonObject{{"couple_id", pair.coupleId}, {"key", "games"}, {"value", 1}});
    EXPECT_EQ(plain.status, 409);
}
