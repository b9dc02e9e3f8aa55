/*
 * Turns a request line's target into a decoded path and an ordered query list, and reads bodies as
 * JSON. Splitting comes before decoding, so an escaped '&', '=' or '?' stays part of its text.
 */
#include "HttpRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

// '+' turns into a space before the percent-decoding, so "a+b%2Bc" gives "a b+c"; the other way
// round the escaped plus would be lost.
QString decodeComponent(const QByteArray& raw) {
    QByteArray spaced = raw;
    spaced.replace('+', ' ');
    return QUrl::fromPercentEncoding(spaced);
}

}  // namespace

QString HttpRequest::pathOf(QByteArrayView target) {
    if (const qsizetype hash = target.indexOf('#'); hash >= 0) target.truncate(hash);
    if (const qsizetype mark = target.indexOf('?'); mark >= 0) target.truncate(mark);
    // Most paths have nothing to decode; this is what decoding would give them.
    if (!target.contains('%')) return QString::fromUtf8(target);
    // A '+' in a path stays a plus here, unlike in the query.
    return QUrl::fromPercentEncoding(target.toByteArray());
}

void HttpRequest::setTarget(const QByteArray& target) {
    QByteArray rest = target;
    // The fragment goes first, so a '?' behind '#' starts no query.
    if (const qsizetype hash = rest.indexOf('#'); hash >= 0) rest.truncate(hash);
    const qsizetype mark = rest.indexOf('?');
    path = pathOf(rest);
    query.clear();
    if (mark < 0) return;
    for (const QByteArray& part : rest.mid(mark + 1).split('&')) {
        if (part.isEmpty()) continue;
        const qsizetype eq = part.indexOf('=');
        if (eq < 0) {
            query.append({decodeComponent(part), QString()});
        } else {
            // Only the first '=' splits: "a=b=c" gives "a" and "b=c".
            query.append({decodeComponent(part.left(eq)), decodeComponent(part.mid(eq + 1))});
        }
    }
}

// The first match wins when a key repeats; a key without '=' gives an empty string, not none.
std::optional<QString> HttpRequest::queryValue(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key) return v;
    }
    return std::nullopt;
}

std::optional<QJsonValue> HttpRequest::jsonBody() const {
    return parseJson(body);
}

std::optional<QJsonValue> parseJson(const QByteArray& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    // QJsonDocument in Qt 6.4 reads only objects and arrays at the top level.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    const QJsonArray wrapped = doc.array();
    if (wrapped.size() != 1) return std::nullopt;  // "1,2" is not one value
    return wrapped.at(0);
}
