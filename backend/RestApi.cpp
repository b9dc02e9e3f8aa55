/*
 * Serves the REST tables by turning a request's path, query and JSON body into one scoped SQL
 * statement, and passes procedure calls on to Procedures. handle() picks the route; reads go from
 * readScope() through narrow() to rows(), so a client's filters can only cut down what the caller
 * may already see. Writes are checked against the RestTable description and then against the
 * caller's identity before the database is touched. Column names put into SQL come from that
 * description or from literals here, while values travel as binds, so the placeholders and the
 * bind list must stay in the same order. Event inserts alone answer later, from the EventWriter,
 * whose callback also feeds the realtime channel.
 */
#include "RestApi.h"

#include "Clock.h"
#include "Database.h"
#include "ObjectStore.h"
#include "Procedures.h"
#include "Realtime.h"
#include "RestTable.h"

#include <QJsonArray>
#include <QSet>

namespace {

// 42501 is the SQLSTATE for insufficient privilege, which lets a client tell a rule refusal from a
// malformed request by code as well as by status.
HttpReply forbidden(const QString& message) {
    return HttpReply::error(403, message, "42501");
}
HttpReply bad(const QString& message) {
    return HttpReply::error(400, message, "PGRST204");
}

// The pieces of shared state the client keeps in step.
const QSet<QString> kSharedStateKeys{"games", "goals", "list", "countdown"};

// Longest value a column takes: text in characters, JSON in bytes of its
// text. They keep one account from filling the database through a single
// row. The texts a user writes (names, avatars, report reasons and
// excerpts) and the kinds have the limits the hosted database and the
// program keep; other text has a generous bound of its own.
qsizetype maxLength(const RestTable& table, const RestColumn& column) {
    // The order of these tests matters. The name tests for kind and payload hold for whatever
    // table has such a column, and payload must come before the JSON test, which would otherwise
    // allow a JSON payload 512 KiB instead of 128 KiB.
    if (column.name == "kind") return 64;
    if (column.name == "payload") return 128 * 1024;
    if (column.type == RestColumn::Type::Json) return 512 * 1024;
    // The limit is taken from Procedures, so a name changed through a PATCH and the procedures
    // share one constant.
    if (table.name == "members" && column.name == "name") return Procedures::kMaxNameLength;
    if ((table.name == "members" && column.name == "avatar") ||
        (table.name == "reports" && (column.name == "reason" || column.name == "excerpt"))) {
        return 2048;
    }
    return 16 * 1024;
}

// Measures in the unit maxLength() uses for the same column type. Outside JSON columns a value
// that is not a string counts as 0 and so never exceeds a limit.
qsizetype length(const RestColumn& column, const QJsonValue& value) {
    if (column.type == RestColumn::Type::Json) return jsonText(value).size();
    return value.isString() ? RestTable::characters(value.toString()) : 0;
}

// Checks a body row against the table: known columns of the right JSON
// type and length, none that only the server sets. `payloadText`, when
// given, receives the payload's JSON text written for its length check.
std::optional<HttpReply> checkRow(const RestTable& table, const QJsonObject& row,
                                  const QSet<QString>& serverSet,
                                  QByteArray* payloadText = nullptr) {
    // Looks only at the keys the body has, so a missing column passes; callers test for their
    // required columns themselves. The first offending key decides the refusal.
    for (auto it = row.begin(); it != row.end(); ++it) {
        const RestColumn* column = table.column(it.key());
        if (!column)
            return bad(QStringLiteral("Unknown column '%1' in %2").arg(it.key(), table.name));
        if (serverSet.contains(column->name)) {
            return bad(QStringLiteral("Column '%1' is set by the server").arg(column->name));
        }
        // Only the presence of a result is tested here: a conversion that yields a null QVariant
        // still counts as the right type.
        if (!RestTable::fromJson(*column, it.value())) {
            return bad(QStringLiteral("Wrong type for column '%1'").arg(column->name));
        }
        qsizetype size = 0;
        // Writing the payload's text once serves both the length check and the row insertEvent()
        // stores. A null payload skips this branch and leaves the text empty, which insertEvent()
        // later turns into an empty object.
        if (payloadText && column->name == QLatin1String("payload") && !it.value().isNull()) {
            *payloadText = jsonText(it.value());
            size = payloadText->size();
        } else {
            size = length(*column, it.value());
        }
        // A value exactly at the limit passes: a kind of 64 characters is taken, one of 65 is
        // refused with 22001, the SQLSTATE for a string that is too long.
        if (size > maxLength(table, *column)) {
            return HttpReply::error(
                400, QStringLiteral("Value too long for column '%1'").arg(column->name), "22001");
        }
    }
    return std::nullopt;
}

// The value to bind for one column, or a null QVariant when nothing converts. Call it after
// checkRow(), since a wrongly typed value would otherwise become null without a word. `name` must
// be a column of the table, because the lookup is dereferenced unchecked.
QVariant stored(const RestTable& table, const QJsonObject& row, const QString& name) {
    return RestTable::fromJson(*table.column(name), row.value(name)).value_or(QVariant());
}

}  // namespace

// The callback given to events_ is the link from stored events to the sockets. It holds a
// reference to the Realtime object, which therefore has to outlive this one.
RestApi::RestApi(Database& db, Realtime& realtime, Procedures& procedures, const Clock& clock)
    : db_(db),
      realtime_(realtime),
      procedures_(procedures),
      clock_(clock),
      events_(db, [&realtime](const QString& coupleId, const QByteArray& record,
                              const QString& createdAt) {
          realtime.publishEvent(coupleId, record, createdAt);
      }) {}

void RestApi::handle(const HttpRequest& request, const Caller& caller, const QString& rest,
                     const Done& done) {
    // Tested before the table lookup, which would answer such a path as an unknown table. Cutting
    // four characters leaves the procedure's name: "rpc/example" becomes "example".
    if (rest.startsWith(QLatin1String("rpc/"))) {
        if (request.method != "POST")
            return done(HttpReply::error(405, "Procedures are called with POST"));
        return done(procedures_.call(rest.mid(4), request, caller));
    }
    const RestTable* table = RestTable::find(rest);
    if (!table)
        return done(HttpReply::error(404, QStringLiteral("Unknown table '%1'").arg(rest), "42P01"));

    // The query is parsed before the method is looked at, so an unreadable one is refused the same
    // way for reads and writes.
    const Result<RestQuery> query = RestQuery::parse(request.query);
    if (!query) return done(query.refusal());

    // A substring test, so the type is also found among several or with parameters after it.
    const bool single = request.header("accept").contains("application/vnd.pgrst.object+json");
    // `done` is captured by copy because an event insert may answer after this call has returned,
    // when the reference passed in may no longer be valid. Wrapping the callback applies the
    // single-object form to late answers too.
    const Done answer = [done, single](const HttpReply& reply) {
        done(single ? singleObject(reply) : reply);
    };
    // GET and PATCH produce their reply before returning; POST is given the callback instead,
    // since an event's reply does not exist yet at that point.
    if (request.method == QLatin1String("GET"))
        answer(read(*table, query.value(), caller));
    else if (request.method == QLatin1String("POST"))
        insert(*table, request, query.value(), caller, answer);
    else if (request.method == QLatin1String("PATCH"))
        answer(update(*table, request, query.value(), caller));
    else
        done(HttpReply::error(405, QStringLiteral("%1 is not supported here").arg(request.method)));
}

HttpReply RestApi::singleObject(const HttpReply& rows) {
    // Only a list of rows becomes one object; refusals and empty answers
    // pass as they are.
    const auto parsed = rows.ok() ? parseJson(rows.body) : std::nullopt;
    // A reply that is not ok is never parsed, and a body that does not parse as an array, such as
    // that of an empty 201, comes back unchanged.
    if (!parsed || !parsed->isArray()) return rows;
    const QJsonArray list = parsed->toArray();
    // Zero rows fail just as two do: an empty list gives 406 with "The result contains 0 rows".
    // This only reshapes the reply; a write behind it is already done by now.
    if (list.size() != 1) {
        QJsonObject body{
            {"code", "PGRST116"},
            {"message", "JSON object requested, multiple (or no) rows returned"},
            {"details", QStringLiteral("The result contains %1 rows").arg(list.size())},
            {"hint", QJsonValue::Null}};
        return HttpReply::json(body, 406);
    }
    // A fresh reply is built around the object, so the status, for instance 201 after an insert,
    // and the headers have to be carried over by hand.
    HttpReply one = HttpReply::json(list.first(), rows.status);
    one.headers = rows.headers;
    return one;
}

std::optional<RestApi::Scope> RestApi::readScope(const RestTable& table,
                                                 const Caller& caller) const {
    // Empty ids never match a stored id, so a caller without a pair or a
    // partner simply sees nothing of them.
    if (table.name == "vendrix") return Scope{"id = ?", {caller.coupleId}};
    // The parentheses are needed because narrow() appends " AND ..." to this text. Without them "a
    // OR b AND c" would mean "a OR (b AND c)", and a filter would not apply to the caller's own
    // row. Matching on user_id as well keeps that row visible to a caller without a pair.
    if (table.name == "members") {
        return Scope{"(user_id = ? OR couple_id = ?)", {caller.userId, caller.coupleId}};
    }
    if (table.name == "events" || table.name == "shared_state") {
        return Scope{"couple_id = ?", {caller.coupleId}};
    }
    if (table.name == "characters") {
        return Scope{"(user_id = ? OR user_id = ?)", {caller.userId, caller.partnerId}};
    }
    // No scope means the table exists but may not be read, which read() turns into a 403; reports
    // end up here.
    return std::nullopt;
}

std::optional<HttpReply> RestApi::narrow(Scope& scope, const RestTable& table,
                                         const QList<RestQuery::Filter>& filters) {
    // Filters are joined with AND, each adding one placeholder and one bind. A refusal can leave
    // `scope` partly extended, so callers must give it up then, as read() and update() do by
    // returning.
    for (const RestQuery::Filter& filter : filters) {
        const RestColumn* column = table.column(filter.column);
        if (!column)
            return bad(QStringLiteral("Unknown column '%1' in %2").arg(filter.column, table.name));
        // The filter's text is converted to the column's own type, so that the database compares
        // like with like; text that does not convert is refused.
        const auto value = RestTable::fromFilterText(*column, filter.value);
        if (!value) return bad(QStringLiteral("Unreadable value for '%1'").arg(column->name));
        // Whatever is neither "eq" nor "neq" becomes ">". An operator newly accepted by RestQuery
        // needs its own case here, or it would silently act as greater-than.
        const char* op = filter.op == "eq" ? "=" : filter.op == "neq" ? "<>" : ">";
        // With the events scope, a filter asking for an id greater than 40 turns "couple_id = ?"
        // into "couple_id = ? AND id > ?", with the binds {couple id, 40}.
        scope.where += QStringLiteral(" AND %1 %2 ?").arg(column->name, QLatin1String(op));
        scope.binds.append(*value);
    }
    return std::nullopt;
}

std::optional<QJsonArray> RestApi::rows(const RestTable& table, const QStringList& columns,
                                        const QString& where, const QVariantList& binds,
                                        const QString& tail) {
    // The pieces go into the statement as they stand, so `columns`, `where` and `tail` must be
    // built from known names and placeholders, never from request text. A non-empty `tail` has to
    // begin with a space, as nothing separates it from the condition.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                            .arg(columns.join(", "), table.name, where, tail);
    const auto found = db_.select(sql, binds);
    // None means the query failed; a query that matched nothing gives an empty array instead.
    if (!found) return std::nullopt;
    QJsonArray out;
    for (const Database::Row& row : *found) {
        QJsonObject object;
        for (int i = 0; i < columns.size(); ++i) {
            // Values are matched to names by position, which works because the SELECT lists the
            // columns in this same order. Each name must exist in the table, and a name given
            // twice ends up as one key.
            object.insert(columns.at(i),
                          RestTable::toJson(*table.column(columns.at(i)), row.at(i)));
        }
        out.append(object);
    }
    return out;
}

HttpReply RestApi::read(const RestTable& table, const RestQuery& query, const Caller& caller) {
    const auto scope = readScope(table, caller);
    if (!scope) return forbidden(QStringLiteral("%1 cannot be read").arg(table.name));
    if (!query.onConflict.isEmpty()) return bad("on_conflict belongs to inserts");

    QStringList columns;
    // Each requested name is replaced by the table's own spelling before it can reach the SQL; an
    // unknown one ends the read with a 400.
    for (const QString& name : query.select) {
        const RestColumn* column = table.column(name);
        if (!column) return bad(QStringLiteral("Unknown column '%1' in %2").arg(name, table.name));
        columns.append(column->name);
    }
    // A query that selects nothing in particular gets the table's full column list, in its
    // declared order.
    if (columns.isEmpty()) {
        for (const RestColumn& column : table.columns) columns.append(column.name);
    }

    // Filters go into a copy, since the scope itself is const here.
    Scope filtered = *scope;
    if (auto refusal = narrow(filtered, table, query.filters)) return *refusal;
    QString tail;
    QStringList orders;
    for (const RestQuery::Order& order : query.order) {
        const RestColumn* column = table.column(order.column);
        if (!column)
            return bad(QStringLiteral("Unknown column '%1' in %2").arg(order.column, table.name));
        orders.append(column->name + (order.descending ? " DESC" : " ASC"));
    }
    if (!orders.isEmpty()) tail += " ORDER BY " + orders.join(", ");
    // The limit's placeholder comes last in the statement, so its bind must be appended after
    // those of the scope and filters. "WHERE couple_id = ? AND id > ? LIMIT ?" takes {couple id,
    // 40, 50}.
    if (query.limit) {
        tail += " LIMIT ?";
        filtered.binds.append(*query.limit);
    }
    const auto found = rows(table, columns, filtered.where, filtered.binds, tail);
    if (!found) return HttpReply::error(500, "Could not read the table");
    return HttpReply::json(*found);
}

void RestApi::insert(const RestTable& table, const HttpRequest& request, const RestQuery& query,
                     const Caller& caller, const Done& done) {
    // on_conflict is left out of this test because shared_state accepts it; the branches for
    // events and reports refuse it themselves.
    if (!query.filters.isEmpty() || !query.order.isEmpty() || query.limit) {
        return done(bad("Inserts take no filters"));
    }
    const auto body = request.jsonBody();
    if (!body) return done(bad("The body must be JSON"));
    if (body->isArray()) return done(bad("Insert one row at a time"));
    if (!body->isObject()) return done(bad("The body must be a JSON object"));
    const RestPrefer prefer = RestPrefer::parse(request.header("prefer"));

    if (table.name == QLatin1String("events")) {
        if (!query.onConflict.isEmpty()) return done(bad("events take no on_conflict"));
        // `done` must be called once: here when insertEvent() returns a refusal, otherwise by the
        // writer. Calling it after a row was handed over would answer the request twice.
        if (auto refusal = insertEvent(body->toObject(), prefer, caller, done)) done(*refusal);
        return;
    }
    if (table.name == "shared_state")
        return done(upsertSharedState(body->toObject(), query, prefer, caller));
    if (table.name == "reports") {
        if (!query.onConflict.isEmpty()) return done(bad("reports take no on_conflict"));
        return done(insertReport(body->toObject(), prefer, caller));
    }
    done(forbidden(QStringLiteral("%1 cannot be written").arg(table.name)));
}

// Checks the row in full on the calling side, then gives the writer its own copy. The checks go
// from form to permission: column types and lengths, required fields, the pair, the sender, and
// last the photo's folder.
std::optional<HttpReply> RestApi::insertEvent(const QJsonObject& row, const RestPrefer& prefer,
                                              const Caller& caller, const Done& done) {
    // Every insert takes this path: the names are made once.
    static const RestTable& table = *RestTable::find("events");
    static const QSet<QString> serverSet{"id", "created_at"};
    QByteArray payloadText;
    if (auto refusal = checkRow(table, row, serverSet, &payloadText)) return *refusal;
    const QJsonValue coupleId = row.value(QLatin1String("couple_id"));
    const QJsonValue sender = row.value(QLatin1String("sender"));
    const QJsonValue kind = row.value(QLatin1String("kind"));
    if (!coupleId.isString() || !sender.isString() || !kind.isString()) {
        return bad("couple_id, sender and kind are required");
    }
    // inPair() is asked separately because comparing ids alone would let an empty couple_id match
    // a caller who has none.
    if (!caller.inPair() || coupleId.toString() != caller.coupleId) {
        return forbidden("Events go only into your own pair");
    }
    if (sender.toString() != caller.userId) return forbidden("The sender must be you");
    if (kind.toString().isEmpty()) return bad("kind must not be empty");
    const QJsonValue photo = row.value(QLatin1String("photo_path"));
    // A photo_path that is missing or null skips the check and is stored as null.
    if (photo.isString()) {
        const QString path = photo.toString();
        // The slash is part of the prefix so that one pair's id cannot match the start of
        // another's: for pair "12", "12/a" passes and "123/a" does not.
        if (!ObjectStore::validName(path) || !path.startsWith(caller.coupleId + "/")) {
            return forbidden("photo_path must name an object in your pair's folder");
        }
    }

    // The ids come from the caller rather than the body, though the checks above have shown them
    // equal. A missing or null payload is stored as an empty JSON object.
    EventWriter::Row stored{
        caller.coupleId,
        caller.userId,
        kind.toString(),
        payloadText.isEmpty() ? QStringLiteral("{}") : QString::fromUtf8(payloadText),
        photo.isString() ? QVariant(photo.toString()) : QVariant(),
        clock_.timestamp()};
    // Copied out because the callback may run after `prefer`, which is only a reference here, has
    // gone.
    const bool representation = prefer.representation;
    events_.add(std::move(stored), [done, representation](const EventWriter::Written& written) {
        // The pair ended after the request was checked.
        if (written.refused) return done(forbidden("Events go only into your own pair"));
        if (!written.record) return done(HttpReply::error(500, "Could not store the event"));
        if (!representation) return done(HttpReply::empty(201));
        // The record is already JSON text, so brackets make it the one-row list that other
        // representations return: {"id":7} becomes [{"id":7}]. singleObject() relies on that form
        // to unwrap it.
        HttpReply reply = HttpReply::bytes('[' + *written.record + ']', "application/json");
        reply.status = 201;
        done(reply);
    });
    return std::nullopt;
}

HttpReply RestApi::upsertSharedState(const QJsonObject& row, const RestQuery& query,
                                     const RestPrefer& prefer, const Caller& caller) {
    const RestTable& table = *RestTable::find("shared_state");
    // Who wrote last and when is the server's record, not the client's say.
    QJsonObject given = row;
    // Dropped before checkRow(), so a client that sends whole rows back is not refused for these
    // two columns; events and reports refuse their server-set columns instead.
    given.remove("updated_by");
    given.remove("updated_at");
    if (auto refusal = checkRow(table, given, {})) return *refusal;
    // `value` is tested for presence only, since it may be of another JSON type than string; an
    // explicit null gets its own refusal below.
    if (!given.value("couple_id").isString() || !given.value("key").isString() ||
        !given.contains("value")) {
        return bad("couple_id, key and value are required");
    }
    if (given.value("value").isNull()) return bad("value must not be null");
    // The fixed key set also bounds a pair to four rows in this table. 23514 is the SQLSTATE for a
    // violated check constraint.
    if (!kSharedStateKeys.contains(given.value("key").toString())) {
        return HttpReply::error(
            400, QStringLiteral("Unknown shared state key '%1'").arg(given.value("key").toString()),
            "23514");
    }
    if (!caller.inPair() || given.value("couple_id").toString() != caller.coupleId) {
        return forbidden("Shared state belongs to your own pair");
    }
    if (!query.onConflict.isEmpty()) {
        const QSet<QString> conflict(query.onConflict.begin(), query.onConflict.end());
        // Comparing sets makes the order of the two names irrelevant, and the size test catches
        // repeats: "key,couple_id" passes, while "couple_id,key,key" gives an equal set but has
        // three entries.
        if (conflict != QSet<QString>{"couple_id", "key"} || query.onConflict.size() != 2) {
            return bad("on_conflict must name couple_id and key");
        }
    }

    const QString now = clock_.timestamp();
    // The order must match the five columns of the INSERT below.
    const QVariantList binds{caller.coupleId, given.value("key").toString(),
                             stored(table, given, "value"), caller.userId, now};
    // The lookup and the write that depends on it belong to one transaction. The early returns
    // below leave without reaching commit().
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not store the shared state");
    const auto existing = db_.value("SELECT 1 FROM shared_state WHERE couple_id = ? AND key = ?",
                                    {caller.coupleId, given.value("key").toString()});
    if (existing) {
        // Answers as a success but keeps the stored value. It is tested first, so it wins should
        // both preferences be set.
        if (prefer.ignoreDuplicates) return HttpReply::empty(201);
        // on_conflict alone is a plain insert; only merge-duplicates replaces.
        if (!prefer.mergeDuplicates) {
            return HttpReply::error(409, "duplicate key value violates unique constraint", "23505");
        }
    }
    // The DO UPDATE part is meant for a row found above with merge-duplicates asked for; a key not
    // yet stored is simply inserted, whatever the preference.
    const bool saved = db_.exec(
        "INSERT INTO shared_state (couple_id, key, value, updated_by, updated_at) "
        "VALUES (?, ?, ?, ?, ?) ON CONFLICT (couple_id, key) DO UPDATE SET "
        "value = excluded.value, updated_by = excluded.updated_by, "
        "updated_at = excluded.updated_at",
        binds);
    // The commit is attempted only after a successful write, and success is reported only after
    // the commit.
    if (!saved || !tx.commit()) return HttpReply::error(500, "Could not store the shared state");
    if (!prefer.representation) return HttpReply::empty(201);
    // Read back from the table so that the reply shows the updated_by and updated_at set here, not
    // what the client sent.
    const auto written =
        rows(table, {"couple_id", "key", "value", "updated_by", "updated_at"},
             "couple_id = ? AND key = ?", {caller.coupleId, given.value("key").toString()});
    return HttpReply::json(written.value_or(QJsonArray()), 201);
}

HttpReply RestApi::insertReport(const QJsonObject& row, const RestPrefer& prefer,
                                const Caller& caller) {
    const RestTable& table = *RestTable::find("reports");
    // Unlike shared state, a report that brings its own id or created_at is refused rather than
    // stripped.
    if (auto refusal = checkRow(table, row, {"id", "created_at"})) return *refusal;
    if (!row.value("reporter").isString() || !row.value("kind").isString() ||
        !row.value("reason").isString()) {
        return bad("reporter, kind and reason are required");
    }
    if (row.value("reporter").toString() != caller.userId) {
        return forbidden("The reporter must be you");
    }
    const QString now = clock_.timestamp();
    qint64 id = 0;
    Transaction tx(db_);
    // The conditions run left to right and stop at the first failure, so nothing is inserted
    // without a transaction or committed after a failed insert. The insert fills in `id`, which
    // the read-back below needs. A couple_id or excerpt the client left out is bound as null.
    if (!tx.started() ||
        !db_.exec("INSERT INTO reports (reporter, kind, reason, couple_id, excerpt, created_at) "
                  "VALUES (?, ?, ?, ?, ?, ?)",
                  {caller.userId, row.value("kind").toString(), row.value("reason").toString(),
                   stored(table, row, "couple_id"), stored(table, row, "excerpt"), now},
                  &id) ||
        !tx.commit()) {
        return HttpReply::error(500, "Could not store the report");
    }
    if (!prefer.representation) return HttpReply::empty(201);
    const auto written =
        rows(table, {"id", "reporter", "kind", "reason", "couple_id", "excerpt", "created_at"},
             "id = ?", {id});
    // Committed already: a failed read-back must not report the write as failed.
    return HttpReply::json(written.value_or(QJsonArray()), 201);
}

// Changes the caller's own member row in two steps: the filters first pick the visible rows, and
// the write goes ahead only if they pick no one else's.
HttpReply RestApi::update(const RestTable& table, const HttpRequest& request,
                          const RestQuery& query, const Caller& caller) {
    if (table.name != "members")
        return forbidden(QStringLiteral("%1 cannot be changed").arg(table.name));
    if (!query.order.isEmpty() || query.limit || !query.onConflict.isEmpty()) {
        return bad("Updates take filters only");
    }
    const auto body = request.jsonBody();
    if (!body || !body->isObject()) return bad("The body must be a JSON object");
    const QJsonObject changes = body->toObject();
    // An empty object would leave the UPDATE below without a single assignment.
    if (changes.isEmpty()) return bad("Nothing to change");
    // Running this first separates the two refusals: a column the table lacks gives 400, while an
    // existing one that may not be changed, such as couple_id, gives 403.
    if (auto refusal = checkRow(table, changes, {})) return *refusal;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.key() != "name" && it.key() != "avatar") {
            return forbidden(QStringLiteral("Column '%1' cannot be changed").arg(it.key()));
        }
    }

    // The rows the filters pick among those the caller can see; every one of
    // them must be the caller's own.
    Scope scope = *readScope(table, caller);
    if (auto refusal = narrow(scope, table, query.filters)) return *refusal;
    Transaction tx(db_);
    if (!tx.started()) return HttpReply::error(500, "Could not change the member");
    // Selecting the targets first allows a refusal where a narrower UPDATE would quietly skip
    // rows. A PATCH without filters from a caller with a partner picks both member rows and is
    // answered with 403.
    const auto targets =
        db_.select("SELECT user_id FROM members WHERE " + scope.where, scope.binds);
    if (!targets) return HttpReply::error(500, "Could not change the member");
    for (const Database::Row& target : *targets) {
        if (target.first().toString() != caller.userId) {
            return forbidden("Only your own member row can be changed");
        }
    }
    // Filters that match nothing are not an error: the answer is 204 and no write is made.
    if (targets->isEmpty()) return HttpReply::empty(204);

    QStringList sets;
    QVariantList values;
    // Walking a fixed list keeps request text out of the SQL and adds each assignment together
    // with its value. At least one is added, since `changes` is not empty and holds no other keys.
    for (const QString& name : {QStringLiteral("name"), QStringLiteral("avatar")}) {
        if (!changes.contains(name)) continue;
        sets.append(name + " = ?");
        values.append(stored(table, changes, name));
    }
    // Bound last, because the WHERE placeholder follows those of the assignments: changing both
    // columns binds {name, avatar, user id}.
    values.append(caller.userId);
    if (!db_.exec("UPDATE members SET " + sets.join(", ") + " WHERE user_id = ?", values) ||
        !tx.commit()) {
        return HttpReply::error(500, "Could not change the member");
    }
    // The preference affects only the reply; without it the caller gets an empty 204.
    const RestPrefer prefer = RestPrefer::parse(request.header("prefer"));
    if (!prefer.representation) return HttpReply::empty(204);
    const auto changed = rows(table, {"user_id", "couple_id", "name", "avatar", "joined_at"},
                              "user_id = ?", {caller.userId});
    return HttpReply::json(changed.value_or(QJsonArray()));
}
