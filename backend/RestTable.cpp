/*
 * Holds the fixed list of tables and converts values between their JSON, filter and stored forms.
 * A request's table name goes through find and its column names through column; the RestColumn
 * found there then steers the conversions. fromJson and fromFilterText produce the same stored
 * form for a given type, so a filter value can be compared with what was written, and toJson turns
 * stored values back. Booleans are stored as 0 or 1, JSON as text and timestamps as normalised
 * text.
 */
#include "RestTable.h"

#include "HttpReply.h"
#include "HttpRequest.h"
#include "Timestamps.h"

#include <QStringList>

namespace {

using T = RestColumn::Type;

// Built on the first call and unchanged afterwards, so pointers into it stay valid while the
// program runs. A new column needs the right type and nullable flag here, since the conversions
// rely on nothing else.
const QList<RestTable>& tables() {
    static const QList<RestTable> all{
        {"vendrix",
         {{"id", T::Text},
          {"created_by", T::Text},
          {"invite_code", T::Text, true},
          {"invite_expires_at", T::Timestamp, true},
          {"created_at", T::Timestamp}}},
        {"members",
         {{"user_id", T::Text},
          {"couple_id", T::Text},
          {"name", T::Text},
          {"avatar", T::Text, true},
          {"joined_at", T::Timestamp}}},
        {"events",
         {{"id", T::Integer},
          {"couple_id", T::Text},
          {"sender", T::Text},
          {"kind", T::Text},
          {"payload", T::Json},
          {"photo_path", T::Text, true},
          {"created_at", T::Timestamp}}},
        {"shared_state",
         {{"couple_id", T::Text},
          {"key", T::Text},
          {"value", T::Json},
          {"updated_by", T::Text},
          {"updated_at", T::Timestamp}}},
        {"characters",
         {{"id", T::Text},
          {"user_id", T::Text},
          {"status", T::Text},
          {"active", T::Boolean},
          {"created_at", T::Timestamp}}},
        {"reports",
         {{"id", T::Integer},
          {"reporter", T::Text},
          {"kind", T::Text},
          {"reason", T::Text},
          {"couple_id", T::Text, true},
          {"excerpt", T::Text, true},
          {"created_at", T::Timestamp}}},
    };
    return all;
}

}  // namespace

// The match is exact, including case; an unknown name gives null, which the caller must check.
const RestTable* RestTable::find(const QString& name) {
    for (const RestTable& table : tables()) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

const RestColumn* RestTable::column(const QString& name) const {
    for (const RestColumn& c : columns) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

qsizetype RestTable::characters(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        // A surrogate pair advances the index twice but the count once: "a" followed by an emoji
        // has size 3 and counts as 2. A surrogate without its partner counts as one, and the
        // bounds test keeps a trailing one from reading past the end.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return count;
}

// The names come out in the order of the list above, so a reader of the result row can match
// values to columns by position.
QString RestTable::allColumns() const {
    QStringList names;
    for (const RestColumn& c : columns) names.append(c.name);
    return names.join(", ");
}

QJsonValue RestTable::toJson(const RestColumn& column, const QVariant& stored) {
    if (stored.isNull()) return QJsonValue::Null;
    switch (column.type) {
        case T::Integer:
            return stored.toLongLong();
        case T::Boolean:
            return stored.toLongLong() != 0;
        case T::Json:
            // Stored text that does not parse comes out as JSON null rather than failing the whole
            // row.
            return parseJson(stored.toString().toUtf8()).value_or(QJsonValue::Null);
        case T::Text:
        case T::Timestamp:
            return stored.toString();
    }
    return QJsonValue::Null;
}

std::optional<QVariant> RestTable::fromJson(const RestColumn& column, const QJsonValue& value) {
    // This runs before the type is looked at, so a JSON null is refused for a non-nullable Json
    // column such as payload too. For a nullable column the result is an optional holding a null
    // QVariant, which is not the same as no result: the first stores NULL, the second means
    // refusal.
    if (value.isNull() || value.isUndefined()) {
        if (column.nullable) return QVariant();
        return std::nullopt;
    }
    switch (column.type) {
        case T::Text:
            if (!value.isString()) return std::nullopt;
            return value.toString();
        case T::Integer:
            // JSON numbers arrive as doubles. 3.0 survives the round trip through qint64 and is
            // accepted; 3.5 becomes 3, differs and is refused.
            if (!value.isDouble() || value.toDouble() != qint64(value.toDouble()))
                return std::nullopt;
            return qint64(value.toDouble());
        case T::Boolean:
            if (!value.isBool()) return std::nullopt;
            return value.toBool() ? 1 : 0;
        case T::Json:
            return QString::fromUtf8(jsonText(value));
        case T::Timestamp: {
            if (!value.isString()) return std::nullopt;
            const QDateTime time = Timestamps::parse(value.toString());
            if (!time.isValid()) return std::nullopt;
            // Rewritten in UTC with a fixed width so that comparing the text compares the times:
            // "2024-05-01T12:00:00+02:00" is stored as "2024-05-01T10:00:00.000+00:00".
            return Timestamps::text(time);
        }
    }
    return std::nullopt;
}

std::optional<QVariant> RestTable::fromFilterText(const RestColumn& column, const QString& text) {
    switch (column.type) {
        case T::Text:
            return text;
        case T::Integer: {
            bool ok = false;
            const qint64 number = text.toLongLong(&ok);
            if (!ok) return std::nullopt;
            return number;
        }
        case T::Boolean:
            // Gives the same 1 or 0 that fromJson stores; other spellings, "1" included, are
            // refused.
            if (text == "true") return 1;
            if (text == "false") return 0;
            return std::nullopt;
        case T::Timestamp: {
            const QDateTime time = Timestamps::parse(text);
            if (!time.isValid()) return std::nullopt;
            return Timestamps::text(time);
        }
        case T::Json:
            // Json columns cannot be filtered on.
            return std::nullopt;
    }
    return std::nullopt;
}
