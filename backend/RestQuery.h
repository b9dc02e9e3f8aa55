#pragma once

#include "Result.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// The PostgREST query shapes our client sends: a select list, eq/neq/gt
// filters, order, limit and on_conflict. Anything else is refused, so a
// typo cannot silently widen a query.
struct RestQuery {
    struct Filter {
        QString column;
        QString op;  // "eq", "neq" or "gt"
        QString value;
    };
    struct Order {
        QString column;
        bool descending = false;
    };

    QStringList select;  // empty: every column
    QList<Filter> filters;
    QList<Order> order;
    std::optional<int> limit;
    QStringList onConflict;

    static Result<RestQuery> parse(const QList<QPair<QString, QString>>& query);
};

// The Prefer header: "return=minimal", "resolution=merge-duplicates", ...
struct RestPrefer {
    bool representation = false;
    bool mergeDuplicates = false;
    bool ignoreDuplicates = false;

    static RestPrefer parse(const QByteArray& header);
};
