#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QFile;

// One HTTP answer, built by the handlers and written by the server. Errors are
// always JSON objects with a "message", because the client shows that text.
struct HttpReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Instead of `body`: an open file whose rest is sent as it drains.
    std::shared_ptr<QFile> file;
    // The whole answer as written on a connection that stays open, when
    // made ahead (HttpListener::prepared()); left as is by changes to the
    // fields above, so set last.
    QByteArray wire;

    static HttpReply json(const QJsonValue& value, int status = 200);
    static HttpReply empty(int status);
    static HttpReply error(int status, const QString& message, const QString& code = {});
    static HttpReply bytes(const QByteArray& body, const QByteArray& contentType);

    bool ok() const { return status >= 200 && status < 300; }
};

// Serialises any JSON value, also a bare one ("ABC123", null), which
// QJsonDocument cannot write on its own.
QByteArray jsonText(const QJsonValue& value);
// A text as a JSON string, quotes included: for documents assembled by hand.
QByteArray jsonString(QStringView text);
