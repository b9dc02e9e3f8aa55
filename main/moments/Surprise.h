#pragma once

#include "cloud/GameLine.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A gift: optional words, drawing and JPEG photo.
struct Surprise {
    QUuid id = Json::newUuid();
    std::optional<QString> text{};
    std::optional<QList<GameLine>> lines{};
    std::optional<QByteArray> photo{};  // JPEG
    QDateTime date{};

    bool operator==(const Surprise&) const = default;

    // "id" and "date" are required; the photo travels as Base64.
    QJsonObject toJson() const;
    static std::optional<Surprise> fromJson(const QJsonValue& value);
};
