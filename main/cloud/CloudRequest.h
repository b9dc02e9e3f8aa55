#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// One call to the backend's REST, storage or function endpoints.
struct CloudRequest {
    QString method = "GET";
    // Appended to the base address as text; values in it must be
    // percentEncoded().
    QString path;
    std::optional<QJsonValue> body{};  // sent as JSON, always "application/json"
    std::optional<QByteArray> raw{};   // sent unchanged with `contentType`; wins over `body`
    QString contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers{};  // replace "apikey"/"Authorization"
    bool retry = true;                               // one renewal and resend after a 401
    double timeout = 60;                             // seconds
};
