/*
 * Builds replies and the JSON text they carry. An error becomes a JSON object and takes the same
 * path as other JSON replies: value to compact text, then body, status and content type. Raw and
 * bodiless replies skip serialization, and the string quoter works on its own, without building a
 * document.
 */
#include "HttpReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray jsonText(const QJsonValue& value) {
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // Wrap the bare value in an array and cut the brackets off again.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For example, `[true]` loses its first and last byte and leaves `true`.
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray jsonString(QStringView text) {
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out += '"';
    // Runs that need no escape are copied whole: most texts are one run.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // Unsigned, or UTF-8 bytes from 0x80 up could compare as negative and be escaped as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c != '"' && c != '\\' && byte >= 0x20) continue;
        out.append(utf8.constData() + runStart, i - runStart);
        runStart = i + 1;
        if (byte < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += '\\';
            out += c;
        }
    }
    // The run after the last escape; empty when the text ends in one.
    out.append(utf8.constData() + runStart, utf8.size() - runStart);
    out += '"';
    return out;
}

HttpReply HttpReply::json(const QJsonValue& value, int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = jsonText(value);
    reply.contentType = "application/json";
    return reply;
}

HttpReply HttpReply::empty(int status) {
    HttpReply reply;
    reply.status = status;
    return reply;
}

HttpReply HttpReply::error(int status, const QString& message, const QString& code) {
    QJsonObject body{{"message", message}};
    // Without a code the key is absent, not an empty string.
    if (!code.isEmpty()) body.insert("code", code);
    return json(body, status);
}

HttpReply HttpReply::bytes(const QByteArray& body, const QByteArray& contentType) {
    HttpReply reply;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}
