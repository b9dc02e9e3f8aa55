#include "HttpRequest.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {

QString methodName(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        case QHttpServerRequest::Method::Options: return "OPTIONS";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        default: return "OTHER";
    }
}

QString decodeComponent(const QByteArray& raw) {
    QByteArray spaced = raw;
    spaced.replace('+', ' ');
    return QUrl::fromPercentEncoding(spaced);
}

}  // namespace

HttpRequest HttpRequest::from(const QHttpServerRequest& request) {
    HttpRequest out;
    out.method = methodName(request.method());
    const QUrl url = request.url();
    out.path = url.path(QUrl::FullyDecoded);
    const QByteArray rawQuery = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty()) continue;
        const int eq = part.indexOf('=');
        if (eq < 0) {
            out.query.append({decodeComponent(part), QString()});
        } else {
            out.query.append({decodeComponent(part.left(eq)), decodeComponent(part.mid(eq + 1))});
        }
    }
    for (const auto& [name, value] : request.headers()) out.headers.insert(name.toLower(), value);
    out.body = request.body();
    out.remoteAddress = request.remoteAddress().toString();
    return out;
}

std::optional<QString> HttpRequest::queryValue(const QString& key) const {
    for (const auto& [k, v] : query) {
        if (k == key) return v;
    }
    return std::nullopt;
}

std::optional<QJsonValue> HttpRequest::jsonBody() const { return parseJson(body); }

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
