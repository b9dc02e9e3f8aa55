/*
 * Holds one quiz item at a time with a pick for each side, and counts rounds and matches over the
 * whole quiz. choose accepts one pick per side, and next clears both while the counters run on.
 */
#include "games/QuizGame.h"

#include "games/RecordReader.h"
#include "platform/GameNumbers.h"

#include <algorithm>

const GameContent::QuizItem& QuizGame::item() const {
    const auto& all = GameContent::quiz();
    // The index keeps growing, so the remainder maps it onto the list and the questions start over
    // after the last.
    return all[GameNumbers::remainder(index, all.size())];
}

bool QuizGame::choose(int option, Side side) {
    std::optional<int>& mine = side == Side::me ? me : partner;
    if (mine) return false;
    mine = option;
    // The first pick ends here. The second one completes the round, so a round is counted once:
    // from 2 matches in 4 rounds, equal picks give 3 in 5 and different picks 2 in 5.
    if (!revealed()) return true;
    rounds = GameNumbers::plusOne(rounds);
    if (matched()) matches = GameNumbers::plusOne(matches);
    return true;
}

void QuizGame::next() {
    index = GameNumbers::plusOne(index);
    me.reset();
    partner.reset();
}

QJsonObject QuizGame::toJson() const {
    QJsonObject o{{"index", index}, {"matches", matches}, {"rounds", rounds}};
    if (me) o["me"] = *me;
    if (partner) o["partner"] = *partner;
    return o;
}

std::optional<QuizGame> QuizGame::fromJson(const QJsonValue& value) {
    RecordReader r(value);
    const qint64 index = r.integer("index");
    const auto me = r.optionalInteger("me"), partner = r.optionalInteger("partner");
    const qint64 matches = r.integer("matches"), rounds = r.integer("rounds");
    if (!r.ok()) return std::nullopt;
    const auto pick = [](std::optional<qint64> p) -> std::optional<int> {
        // A dropped pick counts as not made, so that side can choose again.
        if (!p || *p < 0 || *p >= kOptions) return std::nullopt;
        return int(*p);
    };
    return QuizGame{index, pick(me), pick(partner), std::max<qint64>(0, matches),
                    std::max<qint64>(0, rounds)};
}
