#pragma once

#include "cloud/Stroke.h"
#include "platform/Json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

// One item of the history of sent items.
struct OutItem {
    enum class Kind {
        heart,
        note,
        onMyWay,
        clip,
        reply,
        liked,
        missYou,
        goodnight,
        knock,
        peek,
        window,
        notch,
        surprise
    };

    QUuid id = Json::newUuid();
    QDateTime date{};
    Kind kind = Kind::heart;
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

    static const QList<Kind>& allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> fromRaw(const QString& raw);

    // "id", "date" and "kind" are required; absent optionals are left out.
    QJsonObject toJson() const;
    static std::optional<OutItem> fromJson(const QJsonValue& value);
};
