#pragma once

#include "cloud/CloudCore.h"
#include "cloud/Stroke.h"
#include "platform/EventKind.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

// One item of the history of sent items. Its kind is one of the kinds
// table's recorded kinds, stored under the table's history name.
struct OutItem {
    QUuid id = Json::newUuid();
    QDateTime date{};
    EventKind kind = EventKind::heart;
    std::optional<QString> text{};           // trimmed; never empty
    std::optional<QList<Stroke>> strokes{};  // never an empty list
    std::optional<QSizeF> canvas{};
    std::optional<double> minutes{};
    std::optional<QString> reaction{};
    // A liked item: what was liked (kLikedPhoto); none for a note.
    std::optional<QString> of{};

    bool operator==(const OutItem&) const = default;

    // The translated history line.
    QString title() const;
    // Whether the partner can react to it: note, onMyWay, clip, reply, knock, surprise.
    bool canReact() const;

    static constexpr const char* kLikedPhoto = "photo";

    // What travels of it when the kinds table sends it as it is recorded;
    // none for another kind (a surprise goes with its photo, by its panel).
    // No photo or audio is attached.
    std::optional<CloudPayload> payload() const;

    // "id", "date" and "kind" are required; absent optionals are left out. A
    // kind the table records under no history name is not read back.
    QJsonObject toJson() const;
    static std::optional<OutItem> fromJson(const QJsonValue& value);
};
