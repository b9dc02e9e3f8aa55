#pragma once

#include "cloud/GameKind.h"
#include "cloud/Side.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The five games, each kept as its own JSON record, with one revision per
// game. Records are exchanged whole: a merge never mixes their fields.
class GamesState {
public:
    struct Rev {
        qint64 n = 0;   // changes seen on either computer
        double at = 0;  // seconds since 1970, when that revision was made

        bool operator==(const Rev&) const = default;
    };

    // A fresh state: new games, no revision map.
    GamesState();

    QJsonObject game(GameKind kind) const { return games_.value(GameKinds::rawValue(kind)); }
    void setGame(GameKind kind, const QJsonObject& record);
    const std::optional<QMap<QString, Rev>>& revs() const { return revs_; }

    // Records one change of a game.
    void bump(GameKind kind);
    // Takes each game from `received` when its revision is higher, or equal
    // with a time not earlier; true when some local game was newer.
    bool merge(const GamesState& received);
    // The same state as the other partner sees it.
    GamesState swapped() const;
    // Whether the game waits for `side`'s move.
    bool waitsFor(GameKind kind, Side side) const;

    QJsonObject toJson() const;
    // None when a game record or a revision is missing or of the wrong type.
    static std::optional<GamesState> fromJson(const QJsonValue& value);

    bool operator==(const GamesState&) const = default;

private:
    Rev rev(GameKind kind) const;

    QMap<QString, QJsonObject> games_;
    std::optional<QMap<QString, Rev>> revs_;
};
