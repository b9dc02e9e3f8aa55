#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// The parts of a request the handlers read, as HttpListener parsed them.
struct HttpRequest {
    QString method;  // upper case: "GET", "POST", ...
    QString path;    // decoded, without the query
    // Query pairs in their order, keys and values percent-decoded. PostgREST
    // filters repeat keys and carry dots and commas, so QUrlQuery's map view
    // would lose information.
    QList<QPair<QString, QString>> query;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
    // The peer as limits per address count it (PeerAddress::key).
    QString remoteAddress;
    // CLOCK_MONOTONIC nanoseconds when its last bytes were read off the
    // socket; what it waited since tells a server that is behind.
    qint64 receivedNs = 0;

    // Sets path and query from a request line's target ("/a/b?x=1").
    void setTarget(const QByteArray& target);
    // What setTarget() makes the path of `target`.
    static QString pathOf(QByteArrayView target);

    QByteArray header(const QByteArray& lowerName) const { return headers.value(lowerName); }
    std::optional<QString> queryValue(const QString& key) const;
    // The body as JSON, also a bare value; none when it is not JSON. An empty
    // body reads as none too.
    std::optional<QJsonValue> jsonBody() const;
};

// Parses any JSON text, also a bare top-level value.
std::optional<QJsonValue> parseJson(const QByteArray& text);
