/*
 * Drives a running server through its HTTP interface and checks which rows and stored files an
 * account can read, which writes it may make, and how accepted writes are recorded. The shared
 * cases come from a JSON file: accounts and two pairs are set up under the names the cases use,
 * then the reads run, then the refused writes, then the ones that may change data. Refused writes
 * are bracketed by two snapshots taken through a pair member's own reads, so a write that is
 * answered with an error but still lands shows up as a difference. The remaining tests spell out
 * their requests directly and cover malformed and oversized bodies, catch-up queries and upserts.
 */
#include "BackendHarness.h"

#include "support/AccessCases.h"

#include <QDateTime>
#include <QStringList>

#include <array>

using namespace backendtest;

namespace {

// The helpers share the fixture's client and assert nothing themselves: upload and putState hand
// back the reply, and the calling test has to check its status.
class BackendRowAccess : public BackendFixture {
  protected:
    // Everything a member of the pair can read, to compare before and after.
    QJsonObject snapshot(const User& user, const QString& coupleId) {
        // The couple id narrows only the storage listing. The table reads carry no pair filter and
        // rely on the server to limit them to what the user may see, so the result depends on who
        // asks. Compare only snapshots taken by the same user.
        QJsonObject all;
        // JSON arrays compare position by position, so the tables that can hold several rows for a
        // pair are read in a fixed order. Without it, the same rows in another order would look
        // like a change.
        for (const QString& path : QStringList{
                 "/rest/v1/members?order=user_id", "/rest/v1/vendrix", "/rest/v1/events?order=id",
                 "/rest/v1/shared_state?order=key", "/rest/v1/characters"}) {
            all.insert(path, client.call(user, "GET", path).array());
        }
        // Stored files are compared by what the listing reports about them; their contents are not
        // downloaded.
        all.insert("objects", client
                                  .call(user, "POST", "/storage/v1/object/list/surprises",
                                        QJsonObject{{"prefix", coupleId}})
                                  .array());
        return all;
    }
    // Sent as given: a name with ".." must reach the server unresolved.
    Reply upload(const User& user, const QString& bucket, const QString& name) {
        // The path is joined as plain text, with no encoding step. The body is just the four
        // letters "jpeg", and the seed uploads below still expect 200, so the declared content
        // type is enough for these tests.
        return client.sendRaw("POST", ("/storage/v1/object/" + bucket + "/" + name).toUtf8(),
                              "jpeg",
                              {{"apikey", kKey.toUtf8()},
                               {"Authorization", "Bearer " + user.access.toUtf8()},
                               {"Content-Type", "image/jpeg"}});
    }
    Reply putState(const User& user, const QString& coupleId, const QString& key,
                   const QJsonValue& value, const QString& updatedBy) {
        // The pair and the key together identify a state row, and merge-duplicates turns a second
        // write to the same two into a replacement. The claimed writer is a separate argument from
        // the signed-in user, so a test can make them differ.
        return client.call(
            user, "POST", "/rest/v1/shared_state?on_conflict=couple_id,key",
            QJsonObject{
                {"couple_id", coupleId}, {"key", key}, {"value", value}, {"updated_by", updatedBy}},
            {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    }
};

// Gives one string per row, in row order. Going through QVariant turns numeric ids into text too.
// A missing field, a null or a nested object becomes an empty string but still counts, so the size
// is the number of rows whatever the column holds.
QStringList column(const QJsonArray& rows, const QString& name) {
    QStringList values;
    for (const QJsonValue& row : rows)
        values.append(row.toObject().value(name).toVariant().toString());
    return values;
}

}  // namespace

TEST_F(BackendRowAccess, SharedAccessCasesHold) {
    const QJsonObject cases = accesscases::load();
    // Stops here when the cases hold no writes, since the loops below would otherwise run zero
    // times and pass without checking anything.
    ASSERT_FALSE(cases.value("writes").toArray().isEmpty()) << "tests/support/access-cases.json";

    // The world the cases name.
    QHash<QString, User> users;
    for (const QString& name : accesscases::kUsers) users.insert(name, client.signUp());
    QHash<QString, QString> ids;
    // Maps the names used in the cases to real ids. It starts with the accounts and gains the two
    // pair names further down, so both kinds of name resolve through the same map.
    for (auto it = users.begin(); it != users.end(); ++it) ids.insert(it.key(), it->id);
    // Each entry is the pair's name, its creator and its joiner. The creators seed the data, and
    // the joiners, bora and deniz, take the snapshots later.
    const QList<std::array<QString, 3>> pairs{{"ours", "ada", "bora"}, {"theirs", "cem", "deniz"}};
    for (const auto& [pair, creator, joiner] : pairs) {
        const QString code = client.createInvite(users[creator], creator);
        const Reply joined =
            client.rpc(users[joiner], "join_couple", {{"p_code", code}, {"p_name", joiner}});
        ASSERT_EQ(joined.status, 200) << joined.body.constData();
        // join_couple answers with the couple id as a bare JSON string. It must be stored before
        // the seeding below, which looks the pair up in this map.
        ids.insert(pair, joined.json()->toString());
        // Gives both pairs one event, one state row and one file. Reads then have something to
        // show or hide, and refused writes have something they could damage.
        ASSERT_EQ(client.insertEvent(users[creator], ids[pair], "heart", {{"text", "hi"}}).status,
                  201);
        ASSERT_EQ(putState(users[creator], ids[pair], "games", QJsonObject{{"x", 1}}, ids[creator])
                      .status,
                  201);
        ASSERT_EQ(upload(users[creator], "surprises", ids[pair] + "/seed.jpg").status, 200);
    }
    // Turns a case's filter into a query string of equality tests: a couple_id and a key of
    // "games" give "?couple_id=eq.<id>&key=eq.games". An empty filter gives no query at all, so
    // the request addresses the whole table. Values must be strings once resolved, because
    // toString() makes any other JSON type an empty string.
    auto filters = [&](const QJsonValue& filter) {
        QStringList parts;
        const QJsonObject object = accesscases::resolve(filter, ids).toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            parts.append(it.key() + "=eq." + it.value().toString());
        }
        return parts.isEmpty() ? QString() : "?" + parts.join('&');
    };

    for (const QJsonValue& value : cases.value("reads").toArray()) {
        const QJsonObject read = value.toObject();
        const std::string name = read.value("name").toString().toStdString();
        for (const QString& reader : accesscases::readers(read)) {
            // Cases with a bucket fetch a single file, so the status is the whole answer and
            // "sees" is a boolean. In the table cases below, "sees" is a list of names.
            if (read.contains("bucket")) {
                const QString object = accesscases::resolve(read.value("object"), ids).toString();
                const Reply reply = client.call(users[reader], "GET",
                                                "/storage/v1/object/authenticated/" +
                                                    read.value("bucket").toString() + "/" + object);
                EXPECT_EQ(reply.status, read.value("sees").toBool() ? 200 : 403)
                    << name << " as " << reader.toStdString();
                continue;
            }
            const Reply reply = client.call(
                users[reader], "GET",
                "/rest/v1/" + read.value("table").toString() + filters(read.value("filter")));
            // A table closed to the reader answers 403. Rows that are merely hidden are a
            // different outcome: the request succeeds with 200 and the rows are absent from the
            // list.
            if (read.value("refused").toBool()) {
                EXPECT_EQ(reply.status, 403) << name << " as " << reader.toStdString();
                continue;
            }
            EXPECT_EQ(reply.status, 200) << name << " as " << reader.toStdString();
            // The key column is translated from ids back to case names before comparing. Joining
            // both lists into one string makes a failure print them in full.
            EXPECT_EQ(accesscases::names(column(reply.array(), read.value("key").toString()), ids)
                          .join(' ')
                          .toStdString(),
                      accesscases::sorted(read.value("sees").toArray()).join(' ').toStdString())
                << name << " as " << reader.toStdString();
        }
    }

    // Sends one write case as the user it names. That name must be one of the accounts signed up
    // above: operator[] on the hash would quietly add an empty user for an unknown one.
    auto write = [&](const QJsonObject& write) {
        const User& user = users[write.value("as").toString()];
        const QString op = write.value("op").toString();
        const QString table = write.value("table").toString();
        const QJsonValue row = accesscases::resolve(write.value("row"), ids);
        const Headers prefer{{"Prefer", "resolution=merge-duplicates,return=minimal"}};
        // Uploads are handled first because they are described by bucket and object instead of
        // table and row, and go through the raw path of the fixture helper.
        if (op == "upload") {
            return upload(user, write.value("bucket").toString(),
                          accesscases::resolve(write.value("object"), ids).toString());
        }
        if (op == "insert") return client.call(user, "POST", "/rest/v1/" + table, row, prefer);
        if (op == "rpc") {
            return client.call(user, "POST", "/rest/v1/rpc/" + write.value("procedure").toString(),
                               row, prefer);
        }
        // Only this branch names the conflict columns. The insert above sends the same Prefer
        // header but leaves them out.
        if (op == "upsert") {
            return client.call(user, "POST", "/rest/v1/" + table + "?on_conflict=couple_id,key",
                               row, prefer);
        }
        const QString path = "/rest/v1/" + table + filters(write.value("filter"));
        if (op == "update") return client.call(user, "PATCH", path, row, prefer);
        // Any other op becomes the HTTP method itself, so "delete" is sent as DELETE with the
        // filter and no body. A misspelled op in the cases would also end up here as a method
        // name.
        return client.call(user, op.toUpper().toLatin1(), path);
    };
    // Both pairs are captured after seeding and before the first refused write. The comparison has
    // to come before the allowed writes, which are free to change this data.
    const QJsonObject before = snapshot(users["deniz"], ids["theirs"]);
    const QJsonObject oursBefore = snapshot(users["bora"], ids["ours"]);
    for (const QJsonObject& refused : accesscases::writes(cases, "refused")) {
        const Reply reply = write(refused);
        // A case expects 403 unless it carries its own local_status; one with 400 there must
        // answer exactly 400.
        EXPECT_EQ(reply.status, refused.value("local_status").toInt(403))
            << refused.value("name").toString().toStdString() << ": " << reply.body.constData();
        EXPECT_FALSE(reply.message().isEmpty()) << refused.value("name").toString().toStdString();
    }
    // Compared once after the whole loop, so a difference means that some refused write got
    // through without telling which one.
    EXPECT_EQ(snapshot(users["deniz"], ids["theirs"]), before);
    EXPECT_EQ(snapshot(users["bora"], ids["ours"]), oursBefore);
    // Any 2xx counts as success, because the operations answer differently: in this document an
    // insert gives 201, an upload 200 and a member update 204. The cases run in sequence on one
    // database, so later ones see what earlier ones wrote.
    for (const QJsonObject& allowed : accesscases::writes(cases, "allowed")) {
        const Reply reply = write(allowed);
        EXPECT_TRUE(reply.status >= 200 && reply.status < 300)
            << allowed.value("name").toString().toStdString() << ": " << reply.status << " "
            << reply.body.constData();
    }
    // Limit cases run last, as the allowed ones among them may store rows. A value over its limit
    // expects 400, not the 403 that refused writes default to.
    for (const accesscases::LimitWrite& limit : accesscases::limitWrites(cases)) {
        const Reply reply = write(limit.write);
        if (limit.allowed) {
            EXPECT_TRUE(reply.status >= 200 && reply.status < 300)
                << limit.name.toStdString() << ": " << reply.status << " "
                << reply.body.constData();
        } else {
            EXPECT_EQ(reply.status, 400)
                << limit.name.toStdString() << ": " << reply.body.constData();
        }
    }
}

// Malformed rows are the REST layer's own refusals.
TEST_F(BackendRowAccess, MalformedWritesAreRefusedAndChangeNothing) {
    const Pair pair = client.pair();
    // Seeds an event so that the snapshot has a row that a wrongly accepted write could alter.
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart", {{"text", "hi"}}).status,
              201);
    const QJsonObject before = snapshot(pair.joiner, pair.coupleId);
    // Starts from a valid row and sets one field. Inserting an existing key replaces it and a new
    // key is added, so "kind" swaps the value while "mood" adds a column. Each refusal can
    // therefore be traced to that one field.
    auto event = [&](const QString& key, const QJsonValue& value) {
        QJsonObject row{
            {"couple_id", pair.coupleId}, {"sender", pair.creator.id}, {"kind", "heart"}};
        row.insert(key, value);
        return row;
    };
    struct Row {
        const char* name;
        QJsonValue body;
    };
    // The last entry wraps a row that is valid on its own, so only the surrounding array can be
    // the reason for its 400.
    const QList<Row> rows{
        {"photo path not text", event("photo_path", 12)},
        {"unknown column", event("mood", "x")},
        {"kind not text", event("kind", 3)},
        {"several rows at once", QJsonArray{event("kind", "heart")}},
    };
    for (const Row& row : rows) {
        const Reply reply = client.call(pair.creator, "POST", "/rest/v1/events", row.body,
                                        {{"Prefer", "return=minimal"}});
        EXPECT_EQ(reply.status, 400) << row.name << ": " << reply.body.constData();
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
    EXPECT_EQ(snapshot(pair.joiner, pair.coupleId), before);
}

// Sizes and keys only this server bounds: a single account cannot fill or stall it.
TEST_F(BackendRowAccess, OversizedOrUnknownWritesAreRefusedAndChangeNothing) {
    const Pair pair = client.pair();
    // Belongs to no pair, so the 400 expected from create_couple below cannot come from already
    // being in one.
    const User outsider = client.signUp();
    ASSERT_EQ(client.insertEvent(pair.creator, pair.coupleId, "heart", {{"text", "hi"}}).status,
              201);
    const QJsonObject before = snapshot(pair.joiner, pair.coupleId);
    // As in the test above, a valid event with one field added or replaced, which leaves the
    // oversized field as the only reason to refuse it.
    auto withExtra = [&](const QString& key, const QJsonValue& value) {
        QJsonObject row{
            {"couple_id", pair.coupleId}, {"sender", pair.creator.id}, {"kind", "heart"}};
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
    // The sizes separate two kinds of refusal. The 600 KB state is 614,400 characters, still under
    // a megabyte (1,048,576), and gets 400 for its value. The 1100 KB reason is 1,126,400
    // characters, so the body as a whole is too large and gets 413. Deleting events gets 405
    // because the method is not offered there, even to a member of the pair.
    const QList<Row> rows{
        {"state under a key the client never uses", pair.creator, "POST",
         "/rest/v1/shared_state?on_conflict=couple_id,key",
         QJsonObject{{"couple_id", p}, {"key", "hoard-1"}, {"value", QJsonArray{}}}, 400},
        {"state of half a megabyte", pair.creator, "POST",
         "/rest/v1/shared_state?on_conflict=couple_id,key",
         QJsonObject{
             {"couple_id", p}, {"key", "list"}, {"value", QJsonArray{QString(600 * 1024, 'x')}}},
         400},
        {"payload beyond its limit", pair.creator, "POST", "/rest/v1/events",
         withExtra("payload", QJsonObject{{"text", QString(130 * 1024, 'x')}}), 400},
        {"kind of a kilobyte", pair.creator, "POST", "/rest/v1/events",
         withExtra("kind", QString(1024, 'k')), 400},
        {"name of a kilobyte", pair.creator, "PATCH",
         "/rest/v1/members?user_id=eq." + pair.creator.id,
         QJsonObject{{"name", QString(1024, 'n')}}, 400},
        {"report reason of 100 KB", pair.creator, "POST", "/rest/v1/reports",
         QJsonObject{{"reporter", pair.creator.id},
                     {"kind", "block"},
                     {"reason", QString(100 * 1024, 'r')}},
         400},
        {"name of 300 letters", pair.creator, "PATCH",
         "/rest/v1/members?user_id=eq." + pair.creator.id, QJsonObject{{"name", QString(300, 'n')}},
         400},
        {"body beyond a megabyte", pair.creator, "POST", "/rest/v1/reports",
         QJsonObject{{"reporter", pair.creator.id},
                     {"kind", "block"},
                     {"reason", QString(1100 * 1024, 'r')}},
         413},
        {"pair name of a kilobyte", outsider, "POST", "/rest/v1/rpc/create_couple",
         QJsonObject{{"p_name", QString(1024, 'n')}}, 400},
        {"delete events", pair.creator, "DELETE", "/rest/v1/events?couple_id=eq." + p,
         QJsonValue::Undefined, 405},
    };
    for (const Row& row : rows) {
        const Reply reply = client.call(row.user, row.method, row.path, row.body,
                                        {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
        EXPECT_EQ(reply.status, row.status) << row.name << ": " << reply.body.constData();
        EXPECT_FALSE(reply.message().isEmpty()) << row.name;
    }
    // The snapshot does not read reports, so the rows aimed at that table are checked by status
    // and message alone.
    EXPECT_EQ(snapshot(pair.joiner, pair.coupleId), before);
}

TEST_F(BackendRowAccess, AllowedWritesLandAsTheServerRecordsThem) {
    const Pair pair = client.pair();
    // An event without payload gets the empty object; the partner reads it back.
    ASSERT_EQ(
        client
            .call(pair.creator, "POST", "/rest/v1/events",
                  QJsonObject{
                      {"couple_id", pair.coupleId}, {"sender", pair.creator.id}, {"kind", "left"}},
                  {{"Prefer", "return=minimal"}})
            .status,
        201);
    // The path begins with the couple id, like the names of the seeded uploads. No file is
    // uploaded under it here, and the event is still expected to be accepted.
    const QString photo =
        pair.coupleId + "/" + QString("0A1B2C3D-0000-4000-8000-000000000001") + ".jpg";
    ASSERT_EQ(
        client.insertEvent(pair.joiner, pair.coupleId, "surprise", {{"text", "ü🎁"}}, photo).status,
        201);
    const QJsonArray events =
        client
            .call(pair.joiner, "GET",
                  "/rest/v1/events?couple_id=eq." + pair.coupleId +
                      "&order=id.asc&select=id,sender,kind,payload,photo_path")
            .array();
    // Ascending ids put the creator's "left" event at index 0 and the joiner's "surprise" at index
    // 1; the checks below rely on those positions.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].toObject().value("payload").toObject(), QJsonObject());
    // The two omitted fields read back differently: a payload left out becomes an empty object, a
    // photo path left out stays null.
    EXPECT_TRUE(events[0].toObject().value("photo_path").isNull());
    // The text mixes a two-byte letter and a four-byte emoji in UTF-8, so it shows that non-ASCII
    // text survives storing and reading.
    EXPECT_EQ(events[1].toObject().value("payload").toObject().value("text").toString(), "ü🎁");
    EXPECT_EQ(events[1].toObject().value("photo_path").toString(), photo);
    EXPECT_GT(events[1].toObject().value("id").toInteger(),
              events[0].toObject().value("id").toInteger());

    // Own name and avatar may change, and the partner sees it.
    EXPECT_EQ(client
                  .call(pair.joiner, "PATCH", "/rest/v1/members?user_id=eq." + pair.joiner.id,
                        QJsonObject{{"avatar", "cat"}, {"name", "Bo"}})
                  .status,
              204);
    // A member sees the two members of the pair, so excluding the creator's own id leaves the
    // partner as the row at index 0.
    const QJsonObject seen =
        client
            .call(pair.creator, "GET",
                  "/rest/v1/members?select=name,avatar&user_id=neq." + pair.creator.id)
            .array()
            .at(0)
            .toObject();
    EXPECT_EQ(seen.value("avatar").toString(), "cat");
    EXPECT_EQ(seen.value("name").toString(), "Bo");

    const Reply report = client.call(pair.creator, "POST", "/rest/v1/reports",
                                     QJsonObject{{"reporter", pair.creator.id},
                                                 {"kind", "block"},
                                                 {"reason", "r"},
                                                 {"couple_id", pair.coupleId},
                                                 {"excerpt", "e"}},
                                     {{"Prefer", "return=minimal"}});
    EXPECT_EQ(report.status, 201);
    // With return=minimal the stored row is not sent back, so success is the 201 with an empty
    // body.
    EXPECT_TRUE(report.body.isEmpty());
}

TEST_F(BackendRowAccess, EventQueriesFollowTheCatchUpShapes) {
    const Pair pair = client.pair();
    // The texts are "0" to "4", with the creator writing the even ones and the joiner the odd
    // ones. The expected values below are positions in this sequence.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(client
                      .insertEvent(i % 2 ? pair.joiner : pair.creator, pair.coupleId, "note",
                                   {{"text", QString::number(i)}})
                      .status,
                  201);
    }
    const QJsonArray all =
        client
            .call(pair.creator, "GET",
                  "/rest/v1/events?couple_id=eq." + pair.coupleId +
                      "&id=gt.0&order=id.asc&select=id,sender,kind,payload,photo_path")
            .array();
    ASSERT_EQ(all.size(), 5);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and not in the
    // order of the select.
    EXPECT_EQ(all[0].toObject().keys(),
              (QStringList{"id", "kind", "payload", "photo_path", "sender"}));
    // The third event has the text "2". Asking for ids above it must leave "3" and "4": two rows,
    // starting with "3", which shows that gt leaves out the id itself.
    const qint64 third = all[2].toObject().value("id").toInteger();
    const QJsonArray after = client
                                 .call(pair.creator, "GET",
                                       QString("/rest/v1/events?couple_id=eq.%1&id=gt.%2"
                                               "&order=id.asc&select=id,payload")
                                           .arg(pair.coupleId)
                                           .arg(third))
                                 .array();
    EXPECT_EQ(column(after, "payload").size(), 2);
    EXPECT_EQ(after[0].toObject().value("payload").toObject().value("text").toString(), "3");
    const QJsonArray newest = client
                                  .call(pair.joiner, "GET",
                                        "/rest/v1/events?couple_id=eq." + pair.coupleId +
                                            "&select=id&order=id.desc&limit=1")
                                  .array();
    // Descending order with a limit of one must give the last event inserted, so the limit has to
    // apply after the sorting.
    ASSERT_EQ(newest.size(), 1);
    EXPECT_EQ(newest[0].toObject().value("id"), all[4].toObject().value("id"));
    EXPECT_EQ(newest[0].toObject().keys(), QStringList{"id"});
    // A bound that is not a number is an error, not a filter that matches nothing.
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/events?id=gt.abc").status, 400);
}

TEST_F(BackendRowAccess, SharedStateUpsertReplacesByPairAndKey) {
    const Pair pair = client.pair();
    // The second pair uses the same key, "games", with rev 100. If rows were matched by key alone,
    // the writes of one pair would overwrite the other's.
    const Pair other = client.pair();
    ASSERT_EQ(
        putState(pair.creator, pair.coupleId, "games", QJsonObject{{"rev", 1}}, pair.creator.id)
            .status,
        201);
    ASSERT_EQ(putState(other.creator, other.coupleId, "games", QJsonObject{{"rev", 100}},
                       other.creator.id)
                  .status,
              201);
    const QString path = "/rest/v1/shared_state?couple_id=eq." + pair.coupleId +
                         "&key=eq.games&select=value,updated_at";
    const QDateTime firstWrite = QDateTime::fromString(client.call(pair.joiner, "GET", path)
                                                           .array()
                                                           .at(0)
                                                           .toObject()
                                                           .value("updated_at")
                                                           .toString(),
                                                       Qt::ISODateWithMs);
    // Must hold before going on, since an invalid time would make the later comparison of the two
    // writes meaningless.
    ASSERT_TRUE(firstWrite.isValid());

    // The writer claims to be the partner: the server records who really wrote.
    ASSERT_EQ(
        putState(pair.joiner, pair.coupleId, "games", QJsonObject{{"rev", 2}}, pair.creator.id)
            .status,
        201);
    // A second key in the same pair must become a row of its own and leave "games" alone.
    ASSERT_EQ(
        putState(pair.joiner, pair.coupleId, "list", QJsonArray{"milk"}, pair.joiner.id).status,
        201);
    const QJsonArray rows = client
                                .call(pair.creator, "GET",
                                      "/rest/v1/shared_state?couple_id=eq." + pair.coupleId +
                                          "&key=eq.games&select=value,updated_at,updated_by")
                                .array();
    // One row with rev 2 shows that the second write replaced the first instead of being stored
    // beside it.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject().value("value").toObject().value("rev").toInt(), 2);
    EXPECT_EQ(rows[0].toObject().value("updated_by").toString(), pair.joiner.id);
    // Equal times are accepted because both writes can fall within the same millisecond.
    EXPECT_GE(
        QDateTime::fromString(rows[0].toObject().value("updated_at").toString(), Qt::ISODateWithMs),
        firstWrite);
    // Asked without a pair filter, the creator gets "games" and "list" of the own pair. A third
    // row would mean that the other pair's state is visible.
    EXPECT_EQ(client.call(pair.creator, "GET", "/rest/v1/shared_state").array().size(), 2);
    EXPECT_EQ(client.call(other.creator, "GET", "/rest/v1/shared_state?key=eq.games&select=value")
                  .array()
                  .at(0)
                  .toObject()
                  .value("value")
                  .toObject()
                  .value("rev")
                  .toInt(),
              100);
    // Without merge-duplicates the same key is a conflict, as a plain insert.
    const Reply plain =
        client.call(pair.creator, "POST", "/rest/v1/shared_state",
                    QJsonObject{{"couple_id", pair.coupleId}, {"key", "games"}, {"value", 1}});
    EXPECT_EQ(plain.status, 409);
}
