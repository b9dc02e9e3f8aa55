#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

namespace Json {

std::optional<QJsonValue> parse(const QByteArray& text) {
    // Qt 6.4 cannot parse a bare top-level value, so wrap it in an array.
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        return std::nullopt;
    }
    return doc.array().at(0);
}

QByteArray serialize(const QJsonValue& value, bool compact) {
    auto format = compact ? QJsonDocument::Compact : QJsonDocument::Indented;
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(format);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

double fromDate(const QDateTime& date) {
    return double(kReferenceDate.msecsTo(date)) / 1000.0;
}

QDateTime toDate(double seconds) {
    return kReferenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

std::optional<QDateTime> toDate(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    return toDate(value.toDouble());
}

std::optional<QDateTime> parseIsoDate(const QString& text) {
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(text, Qt::ISODate);
    if (!d.isValid()) {
        // Postgres writes "2026-03-02 10:00:00.123456+00" and micro-second fractions.
        QString t = text;
        t.replace(' ', 'T');
        static const QRegularExpression frac(R"(\.(\d{3})\d+)");
        t.replace(frac, ".\\1");
        if (t.endsWith("+00")) t += ":00";
        d = QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    if (!d.isValid()) return std::nullopt;
    return d.toUTC();
}

QString isoDate(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuid(const QJsonValue& value) {
    QUuid id = QUuid::fromString(value.toString());
    if (id.isNull()) return std::nullopt;
    return id;
}

QUuid newUuid() {
    return QUuid::createUuid();
}

std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // toInteger answers its fallback for anything that is not a whole qint64,
    // so two different fallbacks tell a real value from a refusal.
    const qint64 a = value.toInteger(0), b = value.toInteger(1);
    if (a != b) return std::nullopt;
    return a;
}

}  // namespace Json
