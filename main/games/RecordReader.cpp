/*
 * Turns the members of one JSON object into typed values and gathers failures in a single flag
 * instead of reporting them one by one. The public readers fetch through member(), convert the
 * value, and on a bad one clear ok_ and return a fallback such as 0, Side::me or an empty list.
 * Nothing sets ok_ back to true, so a caller can read its members in a row and test ok() once at
 * the end; until then the values can't be relied on.
 */
#include "games/RecordReader.h"

#include "platform/Json.h"

#include <QJsonArray>

// A value that is not an object leaves o_ empty and ok_ false, so later reads still run and simply
// find nothing.
RecordReader::RecordReader(const QJsonValue& value) : o_(value.toObject()), ok_(value.isObject()) {}

QJsonValue RecordReader::member(const QString& key, bool required) {
    const QJsonValue v = o_.value(key);
    if (required && (v.isUndefined() || v.isNull())) ok_ = false;
    // Null is folded into undefined, so callers need only one isUndefined() test for a null and a
    // missing member.
    return v.isNull() ? QJsonValue(QJsonValue::Undefined) : v;
}

std::optional<Side> RecordReader::readSide(const QJsonValue& value) {
    auto side = value.isString() ? Sides::fromRaw(value.toString()) : std::nullopt;
    if (!side) ok_ = false;
    return side;
}

std::optional<QList<qint64>> RecordReader::readIntegers(const QJsonValue& value) {
    if (!value.isArray()) {
        ok_ = false;
        return std::nullopt;
    }
    QList<qint64> out;
    for (const QJsonValue& v : value.toArray()) {
        const auto n = Json::integer(v);
        if (!n) {
            ok_ = false;
            // One bad element drops the whole list: [1, 2, "x"] gives none, not [1, 2].
            return std::nullopt;
        }
        out << *n;
    }
    return out;
}

qint64 RecordReader::integer(const QString& key) {
    const QJsonValue v = member(key, true);
    if (v.isUndefined()) return 0;
    const auto n = Json::integer(v);
    if (!n) ok_ = false;
    // A 0 can be a real zero or a failure; only ok() tells them apart.
    return n.value_or(0);
}

std::optional<qint64> RecordReader::optionalInteger(const QString& key) {
    const QJsonValue v = member(key, false);
    if (v.isUndefined()) return std::nullopt;
    const auto n = Json::integer(v);
    if (!n) ok_ = false;
    return n;
}

Side RecordReader::side(const QString& key) {
    const QJsonValue v = member(key, true);
    if (v.isUndefined()) return Side::me;
    return readSide(v).value_or(Side::me);
}

std::optional<Side> RecordReader::optionalSide(const QString& key) {
    const QJsonValue v = member(key, false);
    if (v.isUndefined()) return std::nullopt;
    return readSide(v);
}

std::optional<QString> RecordReader::optionalText(const QString& key) {
    const QJsonValue v = member(key, false);
    if (v.isUndefined()) return std::nullopt;
    if (!v.isString()) {
        ok_ = false;
        return std::nullopt;
    }
    return v.toString();
}

QList<std::optional<Side>> RecordReader::sides(const QString& key) {
    const QJsonValue v = member(key, true);
    QList<std::optional<Side>> out;
    if (v.isUndefined()) return out;
    if (!v.isArray()) {
        ok_ = false;
        return out;
    }
    for (const QJsonValue& cell : v.toArray()) {
        // Null is a legal empty cell and must be caught before readSide(), which would count it as
        // a failure. A bad cell still adds an empty entry.
        out << (cell.isNull() ? std::nullopt : readSide(cell));
    }
    return out;
}

QList<qint64> RecordReader::integers(const QString& key) {
    const QJsonValue v = member(key, true);
    if (v.isUndefined()) return {};
    return readIntegers(v).value_or(QList<qint64>{});
}

std::optional<QList<qint64>> RecordReader::optionalIntegers(const QString& key) {
    const QJsonValue v = member(key, false);
    if (v.isUndefined()) return std::nullopt;
    return readIntegers(v);
}

std::optional<QList<GameLine>> RecordReader::optionalLines(const QString& key) {
    const QJsonValue v = member(key, false);
    if (v.isUndefined()) return std::nullopt;
    auto lines = GameLine::listFromJson(v);
    if (!lines) ok_ = false;
    return lines;
}

QJsonValue RecordReader::sideJson(const std::optional<Side>& side) {
    // An empty side becomes an explicit null, which sides() reads back as an empty cell.
    return side ? QJsonValue(Sides::rawValue(*side)) : QJsonValue(QJsonValue::Null);
}
