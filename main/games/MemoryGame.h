#pragma once

#include "games/Side.h"

#include <QJsonObject>
#include <QList>

#include <optional>

// One game of memory cards from this computer's point of view: twelve cards
// holding six pictures twice, who has won which card, and the cards turned in
// the current turn.
struct MemoryGame {
    static constexpr int kCards = 12;
    static constexpr int kPictures = 18;  // one per character pose

    enum class FlipResult { none, first, matched, missed };

    QList<int> cards = deal();  // the picture at each position
    QList<std::optional<Side>> owner = QList<std::optional<Side>>(kCards);
    QList<int> open{};  // turned this turn: none, one, or a mismatched pair
    Side turn = Side::me;
    Side starter = Side::me;
    std::optional<Side> lastMover{};
    qint64 scoreMe = 0;
    qint64 scorePartner = 0;

    bool operator==(const MemoryGame&) const = default;

    // Six of the pictures, twice each, shuffled.
    static QList<int> deal();

    bool finished() const;
    // None while the game runs or when the scores are equal.
    std::optional<Side> winner() const;

    FlipResult flip(int position, Side side);
    // Turns a mismatched pair back and passes the turn; nothing unless two
    // cards are open.
    void settleMiss();
    // A new deal, opened by the other side, scores back to 0.
    void restart();

    MemoryGame swapped() const;
    QJsonObject toJson() const;
    // None when a member is missing or of the wrong type. A game that could
    // never be finished (cards of the wrong number or pictures, a picture
    // without its twin in play) is dealt anew; owners are fitted to the cards
    // and open positions that are not turnable are dropped.
    static std::optional<MemoryGame> fromJson(const QJsonValue& value);
};
