#pragma once

#include "platform/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One shared clipboard item, sent or received.
struct SharedItem {
    QUuid id = Json::newUuid();
    bool sent = false;                  // this user sent it
    std::optional<QString> text{};      // for a file, its full local path
    std::optional<QByteArray> image{};  // PNG thumbnail or JPEG photo
    std::optional<QString> fileName{};  // only together with `text`
    QDateTime date{};

    bool operator==(const SharedItem&) const = default;

    // "id", "sent" and "date" are required; the image travels as Base64.
    QJsonObject toJson() const;
    static std::optional<SharedItem> fromJson(const QJsonValue& value);
};
