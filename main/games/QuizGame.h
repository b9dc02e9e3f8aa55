#pragma once

#include "games/GameContent.h"
#include "games/Side.h"

#include <QJsonObject>

#include <optional>

// The couple quiz: both pick one of four options; matching picks are counted
// over the whole quiz.
struct QuizGame {
    static constexpr int kOptions = 4;

    qint64 index = 0;  // GameContent::quiz() at index mod 10
    std::optional<int> me{};
    std::optional<int> partner{};
    qint64 matches = 0;  // items both picked alike
    qint64 rounds = 0;   // items both picked

    bool operator==(const QuizGame&) const = default;

    const GameContent::QuizItem& item() const;
    bool revealed() const { return me && partner; }
    bool matched() const { return revealed() && *me == *partner; }
    std::optional<int> choice(Side side) const { return side == Side::me ? me : partner; }
    // A side picks once; false for a second pick.
    bool choose(int option, Side side);
    void next();

    QuizGame swapped() const { return {index, partner, me, matches, rounds}; }
    QJsonObject toJson() const;
    // None when a member is missing or of the wrong type. A pick that is not
    // one of the four options is dropped; negative counters count from 0.
    static std::optional<QuizGame> fromJson(const QJsonValue& value);
};
