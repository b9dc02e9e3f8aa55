/*
 * Turns decoded query parameters and the Prefer header into plain structs that hold names and
 * values as text. The query parser walks the pairs once and returns a 400 refusal at the first
 * thing it cannot read, so a caller gets either a complete RestQuery or none. Names are not
 * compared with any table here; that has to happen before they reach SQL. The header parser is
 * lenient instead and skips what it does not know.
 */
#include "RestQuery.h"

namespace {

// The HttpReply converts implicitly into a Result, which is why the parser can return this
// directly as its refusal.
HttpReply bad(const QString& message) {
    return HttpReply::error(400, message, "PGRST100");
}

}  // namespace

Result<RestQuery> RestQuery::parse(const QList<QPair<QString, QString>>& query) {
    RestQuery out;
    bool seenSelect = false, seenOrder = false, seenLimit = false, seenConflict = false;
    for (const auto& [key, value] : query) {
        if (key == "select") {
            if (seenSelect) return bad("select is given twice");
            seenSelect = true;
            // A lone star leaves the list empty, which stands for every column.
            if (value.trimmed() == "*") continue;
            for (const QString& part : value.split(',')) {
                const QString column = part.trimmed();
                if (column.isEmpty()) return bad("Empty column in select");
                if (column != "*") out.select.append(column);
            }
        } else if (key == "order") {
            if (seenOrder) return bad("order is given twice");
            seenOrder = true;
            for (const QString& part : value.split(',')) {
                // "created_at.desc" splits into two pieces and sorts descending, while
                // "created_at" alone sorts ascending. A third piece, as in "a.desc.x", is refused,
                // and so is "a." because its second piece is empty.
                const QStringList pieces = part.trimmed().split('.');
                if (pieces.isEmpty() || pieces.first().isEmpty() || pieces.size() > 2) {
                    return bad(QStringLiteral("Unreadable order: %1").arg(part));
                }
                Order order{pieces.first(), false};
                if (pieces.size() == 2) {
                    if (pieces.at(1) == "desc")
                        order.descending = true;
                    else if (pieces.at(1) != "asc")
                        return bad(QStringLiteral("Unreadable order: %1").arg(part));
                }
                out.order.append(order);
            }
        } else if (key == "limit") {
            if (seenLimit) return bad("limit is given twice");
            seenLimit = true;
            bool ok = false;
            const int limit = value.toInt(&ok);
            // toInt also clears ok for empty text and for numbers beyond an int. Zero is accepted.
            if (!ok || limit < 0) return bad("limit must be a whole number");
            out.limit = limit;
        } else if (key == "on_conflict") {
            if (seenConflict) return bad("on_conflict is given twice");
            seenConflict = true;
            for (const QString& part : value.split(',')) out.onConflict.append(part.trimmed());
        } else {
            // Any key not matched above is taken as a column name. Only the first dot separates,
            // so "eq.a.b" gives the operator "eq" and the value "a.b". Without a dot the operator
            // stays empty and is refused. A column may appear repeatedly, each time adding a
            // filter.
            const int dot = value.indexOf('.');
            const QString op = dot < 0 ? QString() : value.left(dot);
            if (op != "eq" && op != "neq" && op != "gt") {
                return bad(QStringLiteral("Unsupported filter on %1").arg(key));
            }
            out.filters.append({key, op, value.mid(dot + 1)});
        }
    }
    // The limits are inclusive: 16 columns, 8 filters and 4 order terms still pass.
    if (out.select.size() > 16 || out.filters.size() > 8 || out.order.size() > 4) {
        return bad("The query is too long");
    }
    return out;
}

// An empty header yields one empty part that matches nothing, so the flags stay false. Both
// resolution flags can end up set; choosing between them is left to the caller.
RestPrefer RestPrefer::parse(const QByteArray& header) {
    RestPrefer out;
    for (const QByteArray& part : header.split(',')) {
        const QByteArray p = part.trimmed();
        if (p == "return=representation")
            out.representation = true;
        else if (p == "resolution=merge-duplicates")
            out.mergeDuplicates = true;
        else if (p == "resolution=ignore-duplicates")
            out.ignoreDuplicates = true;
    }
    return out;
}
