#pragma once

#include "games/DailyQuestion.h"
#include "games/DrawGame.h"
#include "games/GameKind.h"
#include "games/MemoryGame.h"
#include "games/QuizGame.h"
#include "games/Side.h"
#include "games/XOXGame.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The five games with one revision per game. Two computers change it apart
// and merge it game by game: a game is always taken whole from one copy.
struct GamesState {
    struct Rev {
        qint64 n = 0;   // changes seen on either computer
        double at = 0;  // seconds since 1970, when that revision was made

        bool operator==(const Rev&) const = default;
    };

    XOXGame xox{};
    DailyQuestion daily{};
    QuizGame quiz{};
    DrawGame draw{};
    MemoryGame memory{};
    // Keyed by the games' raw values; absent until something changed.
    std::optional<QMap<QString, Rev>> revs{};

    bool operator==(const GamesState&) const = default;

    // A missing revision counts as n 0, at 0.
    Rev rev(GameKind kind) const;
    // Records one change of a game.
    void bump(GameKind kind);
    // Takes each game from `received` when its revision is higher, or equal
    // with a time not earlier; true when some local game was newer. Two
    // different games under the same revision are settled alike on both
    // computers, whichever side holds which.
    bool merge(const GamesState& received);
    // The same state as the other partner sees it.
    GamesState swapped() const;

    QJsonObject toJson() const;
    // None when a game record or a revision is missing or of the wrong type;
    // records that break a game's rules are repaired so play can go on.
    static std::optional<GamesState> fromJson(const QJsonValue& value);
};
