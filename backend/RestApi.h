#pragma once

#include "Caller.h"
#include "EventWriter.h"
#include "HttpReply.h"
#include "HttpRequest.h"
#include "RestQuery.h"

#include <QJsonObject>

#include <functional>

class Clock;
class Database;
class Procedures;
class Realtime;
struct RestTable;

// /rest/v1/: the tables, read and written under the pair's rules, and the
// procedures under rpc/. Every refused write changes nothing.
//
// Reading: a member sees their own and their partner's member row, their
// pair, its events and shared state, and their own and their partner's
// characters. Writing: events into their own pair as themselves, shared
// state of their own pair, their own member row's name and avatar, and
// reports as themselves.
class RestApi {
  public:
    RestApi(Database& db, Realtime& realtime, Procedures& procedures, const Clock& clock);

    using Done = std::function<void(const HttpReply&)>;

    // Answers through `done`: at once, or for an event insert once its
    // group is committed.
    void handle(const HttpRequest& request, const Caller& caller, const QString& rest,
                const Done& done);
    // Whether an event insert arriving now is taken; EventWriter::busy() is
    // the answer otherwise.
    bool admitsEvents() const { return events_.admits(); }
    // Whether the event writer is behind; any thread.
    bool eventsLagging() const { return events_.lagging(); }

  private:
    struct Scope {
        QString where;  // an SQL condition over the table's own columns
        QVariantList binds;
    };

    // The answer for "Accept: application/vnd.pgrst.object+json": the one
    // row as an object, 406 unless there is exactly one.
    static HttpReply singleObject(const HttpReply& rows);
    HttpReply read(const RestTable& table, const RestQuery& query, const Caller& caller);
    void insert(const RestTable& table, const HttpRequest& request, const RestQuery& query,
                const Caller& caller, const Done& done);
    HttpReply update(const RestTable& table, const HttpRequest& request, const RestQuery& query,
                     const Caller& caller);

    // None when the row was handed to the writer, which answers through `done`.
    std::optional<HttpReply> insertEvent(const QJsonObject& row, const RestPrefer& prefer,
                                         const Caller& caller, const Done& done);
    HttpReply upsertSharedState(const QJsonObject& row, const RestQuery& query,
                                const RestPrefer& prefer, const Caller& caller);
    HttpReply insertReport(const QJsonObject& row, const RestPrefer& prefer, const Caller& caller);

    std::optional<Scope> readScope(const RestTable& table, const Caller& caller) const;
    // Narrows `scope` by the query's filters; a refusal when a column or a
    // value does not read.
    static std::optional<HttpReply> narrow(Scope& scope, const RestTable& table,
                                           const QList<RestQuery::Filter>& filters);
    // Rows of `table` matching `where` as JSON objects of `columns`.
    std::optional<QJsonArray> rows(const RestTable& table, const QStringList& columns,
                                   const QString& where, const QVariantList& binds,
                                   const QString& tail = {});

    Database& db_;
    Realtime& realtime_;
    Procedures& procedures_;
    const Clock& clock_;
    EventWriter events_;
};
