#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class QHttpServerRequest;

// The parts of a request the handlers read, taken out of QHttpServerRequest
// so they can be passed around and tested without a socket.
struct HttpRequest {
    QString method;  // upper case: "GET", "POST", ...
    QString path;    // decoded, without the query
    // Query pairs in their order, keys and values percent-decoded. PostgREST
    // filters repeat keys and carry dots and commas, so QUrlQuery's map view
    // would lose information.
    QList<QPair<QString, QString>> query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    QString remoteAddress;  // the peer's IP address, for limits per address

    static HttpRequest from(const QHttpServerRequest& request);

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    std::optional<QString> queryValue(const QString& key) const;
    // The body as JSON, also a bare value; none when it is not JSON. An empty
    // body reads as none too.
    std::optional<QJsonValue> jsonBody() const;
};

// Parses any JSON text, also a bare top-level value.
std::optional<QJsonValue> parseJson(const QByteArray& text);
