#pragma once

#include "games/Side.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// One noughts-and-crosses series from this computer's point of view: the
// board of the current game, whose turn it is, and the games won by each side.
struct XOXGame {
    static constexpr int kCells = 9;

    QList<std::optional<Side>> board = QList<std::optional<Side>>(kCells);  // row by row
    Side turn = Side::me;
    Side starter = Side::me;  // who opened the current game
    std::optional<Side> winner{};
    std::optional<QList<int>> line{};  // the winner's three cells
    std::optional<Side> lastMover{};
    qint64 scoreMe = 0;
    qint64 scorePartner = 0;

    bool operator==(const XOXGame&) const = default;

    // The eight lines, in the order that decides which one a double win reports.
    static const QList<QList<int>>& lines();

    bool full() const;
    bool finished() const { return winner.has_value() || full(); }

    // A move of `side`; false, and nothing changes, when the rules refuse it.
    bool play(int cell, Side side);
    // The next game of the series; the other side opens it and the scores stay.
    void restart();

    XOXGame swapped() const;
    QJsonObject toJson() const;
    // None when a member is missing or of the wrong type. A board of the wrong
    // length, a line that is not the winner's and negative scores are repaired.
    static std::optional<XOXGame> fromJson(const QJsonValue& value);
};
