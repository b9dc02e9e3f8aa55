#pragma once

#include "cloud/GameLine.h"
#include "games/Side.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// Quick draw: both draw the same topic; the drawings show side by side once
// both are in. An empty drawing still counts as drawn.
struct DrawGame {
    qint64 index = 0;  // GameContent::drawPrompts() at index mod 12
    std::optional<QList<GameLine>> me{};
    std::optional<QList<GameLine>> partner{};

    bool operator==(const DrawGame&) const = default;

    QString prompt() const;  // untranslated
    bool revealed() const { return me && partner; }
    std::optional<QList<GameLine>> drawing(Side side) const {
        return side == Side::me ? me : partner;
    }
    void submit(const QList<GameLine>& lines, Side side);
    void next();

    DrawGame swapped() const { return {index, partner, me}; }
    QJsonObject toJson() const;
    static std::optional<DrawGame> fromJson(const QJsonValue& value);
};
