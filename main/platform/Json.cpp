/*
 * Converts between JSON text and Qt values, and between the dates, ids and whole numbers carried
 * in JSON and their C++ types. Reading functions answer nullopt for input they refuse, so callers
 * test the result instead of catching errors. Dates travel in two forms, as seconds from a fixed
 * reference date or as ISO text in UTC. The functions keep no state between calls.
 */
#include "platform/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
// Zero point for both fromDate and toDate: moving it would shift every number already written.
// Earlier dates come out negative.
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

namespace Json {

std::optional<QJsonValue> parse(const QByteArray& text) {
    QJsonParseError error;
    // An object or an array, the usual case, is read where it stands: the
    // stores' files run to megabytes.
    qsizetype first = 0;
    while (first < text.size() && QChar::isSpace(uchar(text[first]))) ++first;
    if (first < text.size() && (text[first] == '{' || text[first] == '[')) {
        const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) return std::nullopt;
        if (doc.isObject()) return doc.object();
        return doc.array();
    }
    // Qt 6.4 cannot parse a bare top-level value, so it is wrapped in an array.
    QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    // The size check refuses what only the wrapping made valid: empty text becomes "[]" with no
    // elements, and "1,2" becomes "[1,2]" with two.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1) {
        return std::nullopt;
    }
    return doc.array().at(0);
}

QByteArray serialize(const QJsonValue& value, bool compact) {
    auto format = compact ? QJsonDocument::Compact : QJsonDocument::Indented;
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(format);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(format);
    // A bare value goes out inside an array whose brackets are then cut off: 5 becomes "[5]", then
    // "5". This must be the compact form, as the indented one adds line breaks that the cut would
    // leave behind.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Cuts a top-level array into the raw text of its elements without parsing them: [1, {"a":[2,3]}]
// gives 1 and {"a":[2,3]}. Only strings, brackets and commas are followed, so an element still has
// to be parsed to know that it is valid.
std::optional<QList<QByteArray>> splitArray(const QByteArray& text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && space(text[i])) ++i;
    if (i == n || text[i] != '[') return std::nullopt;
    ++i;
    QList<QByteArray> elements;
    qsizetype start = -1;
    int depth = 0;
    bool inString = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (space(c)) continue;
        if (start < 0) {
            // Only a bracket with no element before it closes an empty array. After a comma it
            // starts an element of no length, which is refused below.
            if (c == ']' && elements.isEmpty()) break;
            start = i;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            qsizetype end = i;
            while (end > start && space(text[end - 1])) --end;
            if (end == start) return std::nullopt;  // "[,", "[1,]"
            elements.append(text.sliced(start, end - start));
            start = -1;
            if (c == ']') break;
        }
    }
    // A closed array leaves i on its bracket; reaching the end means the array or a string was
    // left open.
    if (i >= n) return std::nullopt;
    for (++i; i < n; ++i) {
        if (!space(text[i])) return std::nullopt;
    }
    return elements;
}

double fromDate(const QDateTime& date) {
    return double(kReferenceDate.msecsTo(date)) / 1000.0;
}

// Rounds to the nearest millisecond, so 1.5 gives 1500 ms past the reference date.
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
        // Digits past the third are cut, not rounded: .123456 becomes .123.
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

// A value that is not a string reads as empty text and gives nullopt, as does the null UUID.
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
    // 1.5 answers 0 and then 1, so it is refused; 7 answers 7 both times.
    if (a != b) return std::nullopt;
    return a;
}

}  // namespace Json
