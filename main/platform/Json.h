#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// JSON conventions shared by every stored and exchanged record.
namespace Json {

// Parses any JSON text, also a bare top-level value ("ABC123", null, 12);
// none when the text is not JSON.
std::optional<QJsonValue> parse(const QByteArray& text);
// Serialises any value, also a bare one.
QByteArray serialize(const QJsonValue& value, bool compact = true);
// The texts of the elements of a top-level array, as they stand in `text`,
// so that a store can write back what it did not change without encoding it
// again. None when `text` is not an array or is cut short; it does not check
// the elements themselves (parse does).
std::optional<QList<QByteArray>> splitArray(const QByteArray& text);

// Dates travel as seconds since 2001-01-01 00:00:00 UTC.
double fromDate(const QDateTime& date);
QDateTime toDate(double seconds);
std::optional<QDateTime> toDate(const QJsonValue& value);
// ISO 8601 text as the backend writes it (fractions and offsets allowed).
std::optional<QDateTime> parseIsoDate(const QString& text);
QString isoDate(const QDateTime& date);

// Identifiers: upper-case, without braces.
QString uuidText(const QUuid& id);
std::optional<QUuid> uuid(const QJsonValue& value);
QUuid newUuid();

// A whole number that fits in 64 bits; none for text, fractions, values out
// of range and everything else.
std::optional<qint64> integer(const QJsonValue& value);

}  // namespace Json
