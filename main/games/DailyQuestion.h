#pragma once

#include "games/Side.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The question of the day, answered by both sides and shown once both have.
struct DailyQuestion {
    qint64 index = today();  // GameContent::daily() at index mod 20
    std::optional<QString> me{};
    std::optional<QString> partner{};

    bool operator==(const DailyQuestion&) const = default;

    // The day of the year of the local date now (1 on the first of January).
    static qint64 today();

    QString question() const;  // untranslated
    bool revealed() const { return me && partner; }
    std::optional<QString> answer(Side side) const { return side == Side::me ? me : partner; }
    void set(const QString& text, Side side);
    void next();

    DailyQuestion swapped() const { return {index, partner, me}; }
    QJsonObject toJson() const;
    static std::optional<DailyQuestion> fromJson(const QJsonValue& value);
};
