/*
 * Runs the shared table of access cases against a real PostgreSQL server, with each request made
 * as one of the test users. The main test makes two couples, seeds rows for both, checks what
 * readers see, then tries refused, allowed and limit writes in that order. The refused ones come
 * first because snapshots taken around them must match, and the later ones change rows. Table and
 * column names from the case file go through a fixed list before they enter SQL, while values are
 * bound. The second test does the same kind of check for a role that has not signed in.
 */
#include "PostgresCluster.h"

#include "support/AccessCases.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <array>

namespace {

// Columns the cases may name; anything else is a fault in the case file,
// never SQL.
const QHash<QString, QStringList> kColumns{
    {"vendrix", {"id", "created_by", "invite_code", "invite_expires_at", "created_at"}},
    {"members", {"user_id", "couple_id", "name", "avatar", "joined_at"}},
    {"events", {"id", "couple_id", "sender", "kind", "payload", "photo_path", "created_at"}},
    {"shared_state", {"couple_id", "key", "value", "updated_by", "updated_at"}},
    {"characters", {"id", "user_id", "status", "active", "created_at"}},
    {"reports", {"id", "reporter", "kind", "reason", "couple_id", "excerpt", "created_at"}},
};
// bind() hands JSON over as text, so placeholders for these columns need a ::jsonb cast.
const QStringList kJsonColumns{"payload", "value"};

// Turns the names, values and filters of a case into SQL, and holds the two connections the tests
// use. Both connections are members, so they are opened before SetUp() runs, and the first of them
// starts the shared cluster.
class PostgresAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, and the message tells why the
        // cluster did not start.
        ASSERT_TRUE(PostgresCluster::shared().ready())
            << PostgresCluster::shared().error().toStdString();
    }

    // A column of `table` as SQL, or a test failure.
    static QString column(const QString& table, const QString& name) {
        EXPECT_TRUE(kColumns.value(table).contains(name))
            << table.toStdString() << "." << name.toStdString();
        // EXPECT does not stop the test, so an unlisted name is replaced by a fixed one and never
        // becomes part of the statement.
        return kColumns.value(table).contains(name) ? name : QStringLiteral("unknown_column");
    }
    static QString table(const QString& name) {
        EXPECT_TRUE(kColumns.contains(name)) << name.toStdString();
        return "public." + (kColumns.contains(name) ? name : QStringLiteral("unknown_table"));
    }
    static QVariant bind(const QJsonValue& value) {
        if (value.isString()) return value.toString();
        // JSON numbers are doubles; the cases bind them as whole numbers, so a fraction would be
        // dropped (2.7 binds as 2).
        if (value.isDouble()) return qint64(value.toDouble());
        if (value.isBool()) return value.toBool();
        // A JSON document holds only an array or object at its top, so the value is wrapped in an
        // array and the brackets are cut off again: {"x":1} becomes [{"x":1}] and then {"x":1}. A
        // null comes out as the text null, not as an SQL NULL.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    // "a = ? AND b = ?" of a filter object, or "true".
    static QString where(const QString& name, const QJsonObject& filter, QVariantList* binds) {
        // Each part adds one placeholder and one bind together. The values are appended to what
        // `binds` already holds, so a caller must first add those whose placeholders stand earlier
        // in the statement.
        QStringList parts;
        for (auto it = filter.begin(); it != filter.end(); ++it) {
            parts.append(column(name, it.key()) + " = ?");
            binds->append(bind(it.value()));
        }
        // An empty filter reaches each row that the row rules leave to the user.
        return parts.isEmpty() ? QStringLiteral("true") : parts.join(" AND ");
    }

    // Everything a member of the pair can read, to compare before and after.
    QStringList snapshot(const QString& userId) {
        // Whole rows are taken as JSON text, so a change in any visible column shows up in the
        // comparison; the sorting keeps unchanged rows in their places.
        QStringList all;
        for (const char* sql :
             {"SELECT row_to_json(t)::text FROM public.members t ORDER BY user_id",
              "SELECT row_to_json(t)::text FROM public.vendrix t",
              "SELECT row_to_json(t)::text FROM public.events t ORDER BY id",
              "SELECT row_to_json(t)::text FROM public.shared_state t ORDER BY key",
              "SELECT row_to_json(t)::text FROM public.characters t ORDER BY id",
              "SELECT bucket_id || ' ' || name FROM storage.objects ORDER BY bucket_id, name"}) {
            const SqlResult rows = session.as(userId, sql);
            EXPECT_TRUE(rows.ok) << rows.message.toStdString();
            all += rows.column();
        }
        return all;
    }

    // Connects as the superuser and is used just to create users; the requests under test go
    // through `session`.
    PgSession owner{PgSession::Login::Owner};
    PgSession session;
};

}  // namespace

// The same table of cases the local backend's row-access test runs.
TEST_F(PostgresAccess, SharedAccessCasesHold) {
    const QJsonObject cases = accesscases::load();
    // With an empty table the loops below would run no checks and the test would pass.
    ASSERT_FALSE(cases.value("writes").toArray().isEmpty()) << "tests/support/access-cases.json";

    // Maps the names in the case file to real ids: the users first, then "ours" and "theirs" once
    // those couples exist.
    QHash<QString, QString> ids;
    for (const QString& name : accesscases::kUsers) ids.insert(name, newUser(owner));
    const QList<std::array<QString, 3>> pairs{{"ours", "ada", "bora"}, {"theirs", "cem", "deniz"}};
    for (const auto& [pair, creator, joiner] : pairs) {
        // The creator gets an invite code and the joiner hands it in; the reply to joining is the
        // couple's id.
        const RpcReply code = rpc(session, ids[creator], "create_couple", {{"p_name", creator}});
        ASSERT_EQ(code.status, 200) << code.message.toStdString();
        const RpcReply joined = rpc(session, ids[joiner], "join_couple",
                                    {{"p_code", code.value.toString()}, {"p_name", joiner}});
        ASSERT_EQ(joined.status, 200) << joined.message.toStdString();
        ids.insert(pair, joined.value.toString());
        for (const auto& [sql, binds] : QList<QPair<QString, QVariantList>>{
                 {"INSERT INTO public.events (couple_id, sender, kind, payload) VALUES (?, ?, "
                  "'heart', ?::jsonb)",
                  {ids[pair], ids[creator], "{\"text\":\"hi\"}"}},
                 {"INSERT INTO public.shared_state (couple_id, key, value) VALUES (?, 'games', "
                  "'{\"x\":1}')",
                  {ids[pair]}},
                 {"INSERT INTO storage.objects (bucket_id, name) VALUES ('surprises', ?)",
                  {ids[pair] + "/seed.jpg"}},
             }) {
            // Seeding runs as the creator, under the same row rules as the cases, so a failure
            // here already means that a member cannot write its own rows.
            const SqlResult seeded = session.as(ids[creator], sql, binds);
            ASSERT_TRUE(seeded.ok) << sql.toStdString() << ": " << seeded.message.toStdString();
        }
    }

    for (const QJsonValue& value : cases.value("reads").toArray()) {
        // Ids replace names in `read`, while the raw `value` keeps them for messages and for
        // finding the reader in `ids`.
        const QJsonObject read = accesscases::resolve(value, ids).toObject();
        const std::string name = value.toObject().value("name").toString().toStdString();
        for (const QString& reader : accesscases::readers(value.toObject())) {
            const std::string who = name + " as " + reader.toStdString();
            if (read.contains("bucket")) {
                const SqlResult seen =
                    session.as(ids[reader],
                               "SELECT name FROM storage.objects WHERE bucket_id = ? AND name = ?",
                               {read.value("bucket").toString(), read.value("object").toString()});
                EXPECT_TRUE(seen.ok) << who << ": " << seen.message.toStdString();
                // An object hidden by the row rules is no error: the query succeeds and finds
                // nothing.
                EXPECT_EQ(seen.rows.size(), read.value("sees").toBool() ? 1 : 0) << who;
                continue;
            }
            const QString name = read.value("table").toString();
            QVariantList binds;
            // A read without a key selects the constant 1 for each visible row, so the result
            // shows how many there are.
            const QString key = read.contains("key") ? column(name, read.value("key").toString())
                                                     : QStringLiteral("1");
            // as() takes `binds` by reference, so the values where() adds while the arguments are
            // worked out are there when the query runs.
            const SqlResult seen = session.as(
                ids[reader],
                QStringLiteral("SELECT %1::text FROM %2 WHERE %3")
                    .arg(key, table(name), where(name, read.value("filter").toObject(), &binds)),
                binds);
            // 42501 is PostgreSQL's code for insufficient privilege. It is a different outcome
            // from a table that may be read but shows no rows.
            if (read.value("refused").toBool()) {
                EXPECT_EQ(seen.state, "42501") << who << ": " << seen.message.toStdString();
                continue;
            }
            EXPECT_TRUE(seen.ok) << who << ": " << seen.message.toStdString();
            EXPECT_EQ(accesscases::names(seen.column(), ids).join(' ').toStdString(),
                      accesscases::sorted(read.value("sees").toArray()).join(' ').toStdString())
                << who;
        }
    }

    // Carries out one write case as its user and gives each kind of write the same result type, so
    // the refused, allowed and limit loops can share it.
    auto write = [&](const QJsonObject& raw) {
        const QJsonObject write = accesscases::resolve(raw, ids).toObject();
        const QString op = write.value("op").toString();
        const QString name = write.value("table").toString();
        const QString user = ids[raw.value("as").toString()];
        if (op == "rpc") {
            QList<QPair<QString, QVariant>> args;
            const QJsonObject row = write.value("row").toObject();
            for (auto it = row.begin(); it != row.end(); ++it)
                args.append({it.key(), bind(it.value())});
            const RpcReply reply = rpc(session, user, write.value("procedure").toString(), args);
            // A procedure's reply is recast as an SQL result: success counts as one affected row,
            // and a failure puts its HTTP status in `state`, such as "400", which the limit cases
            // look for.
            SqlResult result;
            result.ok = reply.status == 200;
            result.affected = result.ok ? 1 : 0;
            result.state = result.ok ? QString() : QString::number(reply.status);
            result.message = reply.message;
            return result;
        }
        if (op == "upload") {
            return session.as(user, "INSERT INTO storage.objects (bucket_id, name) VALUES (?, ?)",
                              {write.value("bucket").toString(), write.value("object").toString()});
        }
        QVariantList binds;
        QStringList columns;
        QStringList values;
        QStringList sets;
        const QJsonObject row = write.value("row").toObject();
        // The three lists grow in the order of the row's keys, and the bind loops below walk the
        // same row, so placeholders and values line up. The row {"key":"games","value":{"x":1}}
        // gives the columns key and value, and the values ? and ?::jsonb.
        for (auto it = row.begin(); it != row.end(); ++it) {
            const QString c = column(name, it.key());
            columns.append(c);
            values.append(kJsonColumns.contains(c) ? "?::jsonb" : "?");
            sets.append(c + " = " + values.last());
        }
        if (op == "insert" || op == "upsert") {
            for (auto it = row.begin(); it != row.end(); ++it) binds.append(bind(it.value()));
            QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table(name), columns.join(", "), values.join(", "));
            if (op == "upsert") {
                // As the REST layer merges duplicates: every given column from the new row.
                QStringList excluded;
                // `excluded` is PostgreSQL's name for the row that could not be inserted. Using it
                // adds no placeholders, so the binds of the insert are enough.
                for (const QString& c : columns) excluded.append(c + " = excluded." + c);
                // Of the listed tables just shared_state has both of these columns, so upserts
                // work for that table alone.
                sql += " ON CONFLICT (couple_id, key) DO UPDATE SET " + excluded.join(", ");
            }
            return session.as(user, sql, binds);
        }
        if (op == "update") {
            // The SET placeholders come before those of the WHERE clause, so the row's values must
            // be bound before where() adds its own.
            for (auto it = row.begin(); it != row.end(); ++it) binds.append(bind(it.value()));
            const QString filter = where(name, write.value("filter").toObject(), &binds);
            return session.as(user,
                              QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(table(name), sets.join(", "), filter),
                              binds);
        }
        // What is left must be a delete; a misspelt operation fails its case here.
        EXPECT_EQ(op, "delete");
        const QString filter = where(name, write.value("filter").toObject(), &binds);
        return session.as(user, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table(name), filter),
                          binds);
    };

    // Each couple is read through the member who joined it. The check below that the list has rows
    // keeps the later comparison from matching nothing with nothing.
    const QStringList theirs = snapshot(ids["deniz"]);
    const QStringList ours = snapshot(ids["bora"]);
    ASSERT_FALSE(theirs.isEmpty());
    for (const QJsonObject& refused : accesscases::writes(cases, "refused")) {
        const SqlResult result = write(refused);
        // An update or delete whose rows are merely hidden succeeds with no rows affected and
        // leaves the state empty, so it does not pass as refused.
        EXPECT_EQ(result.state, "42501") << refused.value("name").toString().toStdString() << ": "
                                         << result.message.toStdString();
    }
    // An error code alone does not prove that nothing was written, so both couples' rows are
    // compared with those from before the writes.
    EXPECT_EQ(snapshot(ids["deniz"]), theirs);
    EXPECT_EQ(snapshot(ids["bora"]), ours);
    for (const QJsonObject& allowed : accesscases::writes(cases, "allowed")) {
        const SqlResult result = write(allowed);
        EXPECT_TRUE(result.ok) << allowed.value("name").toString().toStdString() << ": "
                               << result.message.toStdString();
        // Success is not enough: a statement that the row rules filter down to nothing also
        // succeeds, with a count of 0.
        EXPECT_GE(result.affected, 1) << allowed.value("name").toString().toStdString();
    }
    for (const accesscases::LimitWrite& limit : accesscases::limitWrites(cases)) {
        const SqlResult result = write(limit.write);
        const std::string name = limit.name.toStdString() + ": " + result.message.toStdString();
        if (limit.allowed) {
            EXPECT_TRUE(result.ok) << name;
            EXPECT_GE(result.affected, 1) << name;
        } else {
            // A column's check, or a procedure's refusal (its HTTP status).
            EXPECT_TRUE(result.state == "23514" || result.state == "400") << name;
        }
    }
    // The writer of shared state is who wrote it, whatever the row claimed.
    EXPECT_EQ(
        session
            .as(ids["ada"], "SELECT updated_by::text FROM public.shared_state WHERE key = 'games'")
            .column(),
        QStringList{ids["bora"]});
}

TEST_F(PostgresAccess, WithoutSignInNothingIsReachable) {
    // Uses exec() directly because as() would switch to the signed-in role. SET LOCAL lasts until
    // the transaction ends, so the role must be set again after each refusal.
    ASSERT_TRUE(session.exec("BEGIN").ok);
    ASSERT_TRUE(session.exec("SET LOCAL ROLE anon").ok);
    for (const QString& name : kColumns.keys()) {
        EXPECT_EQ(session.exec("SELECT 1 FROM " + table(name)).state, "42501")
            << name.toStdString();
        ASSERT_TRUE(session.exec("BEGIN").ok);  // the refusal ended the transaction
        ASSERT_TRUE(session.exec("SET LOCAL ROLE anon").ok);
    }
    EXPECT_EQ(session.exec("SELECT public.my_couple()").state, "42501");
    ASSERT_TRUE(session.exec("BEGIN").ok);
    ASSERT_TRUE(session.exec("SET LOCAL ROLE anon").ok);
    // Unlike the tables above, this one may be queried by the role, but its row rules leave
    // nothing to see.
    const SqlResult objects = session.exec("SELECT name FROM storage.objects");
    EXPECT_TRUE(objects.ok && objects.rows.isEmpty()) << objects.message.toStdString();
    // The query succeeded, so the transaction is still open and must be ended here.
    session.rollback();
}
