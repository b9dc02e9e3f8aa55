/*
 * Holds the rules of the memory game: dealing, turning cards, scoring and repairing a stored
 * record. A first flip leaves one card open, and the second either wins the pair or leaves both
 * open as a miss. After a miss flip refuses further cards until settleMiss is called, which gives
 * the view time to show the pair. A match clears the open cards and leaves the turn where it is,
 * so the same side goes on.
 */
#include "games/MemoryGame.h"

#include "games/RecordReader.h"
#include "platform/GameNumbers.h"

#include <QJsonArray>
#include <QMap>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

namespace {

std::optional<Side> swapSide(const std::optional<Side>& side) {
    return side ? std::optional(Sides::other(*side)) : std::nullopt;
}

}  // namespace

QList<int> MemoryGame::deal() {
    QList<int> pictures(kPictures);
    std::iota(pictures.begin(), pictures.end(), 0);
    std::shuffle(pictures.begin(), pictures.end(), *QRandomGenerator::global());
    // The first shuffle chooses which six of the eighteen pictures take part. The second one mixes
    // the doubled list, where each twin would otherwise lie exactly six places after the first.
    QList<int> cards = pictures.mid(0, kCards / 2);
    cards += cards;
    std::shuffle(cards.begin(), cards.end(), *QRandomGenerator::global());
    return cards;
}

bool MemoryGame::finished() const {
    return std::all_of(owner.begin(), owner.end(), [](const auto& o) { return o.has_value(); });
}

std::optional<Side> MemoryGame::winner() const {
    // Equal scores give no winner even when all cards are won, so callers need finished() to tell
    // a draw from a running game.
    if (!finished() || scoreMe == scorePartner) return std::nullopt;
    return scoreMe > scorePartner ? Side::me : Side::partner;
}

MemoryGame::FlipResult MemoryGame::flip(int position, Side side) {
    if (finished() || turn != side || open.size() >= 2) return FlipResult::none;
    // Both lists are public and may differ in length, so the position has to fit each of them
    // before it is used as an index.
    if (position < 0 || position >= owner.size() || position >= cards.size()) {
        return FlipResult::none;
    }
    // Without the second test, turning the same card twice would match it with itself and win a
    // point.
    if (owner[position] || (open.size() == 1 && open.first() == position)) return FlipResult::none;
    open << position;
    // Set after all the refusals, so a rejected flip leaves the record unchanged.
    lastMover = side;
    if (open.size() == 1) return FlipResult::first;
    const int a = open[0], b = open[1];
    // A miss returns with both cards still in open and the turn not yet passed; settleMiss does
    // both.
    if (a < 0 || a >= cards.size() || cards[a] != cards[b]) return FlipResult::missed;
    owner[a] = side;
    owner[b] = side;
    qint64& score = side == Side::me ? scoreMe : scorePartner;
    score = GameNumbers::plusOne(score);
    open.clear();
    return FlipResult::matched;
}

void MemoryGame::settleMiss() {
    // A single open card is a turn in progress and must stay, so a late or repeated call changes
    // nothing.
    if (open.size() != 2) return;
    open.clear();
    turn = Sides::other(turn);
}

void MemoryGame::restart() {
    // The starter changes before it is copied into turn, so the side that did not open the last
    // game opens this one.
    starter = Sides::other(starter);
    cards = deal();
    owner = QList<std::optional<Side>>(kCards);
    open.clear();
    turn = starter;
    lastMover.reset();
    scoreMe = 0;
    scorePartner = 0;
}

MemoryGame MemoryGame::swapped() const {
    MemoryGame copy = *this;
    // Cards and open positions are the same for both partners; what names a side is exchanged.
    for (auto& o : copy.owner) o = swapSide(o);
    copy.turn = Sides::other(turn);
    copy.starter = Sides::other(starter);
    copy.lastMover = swapSide(lastMover);
    std::swap(copy.scoreMe, copy.scorePartner);
    return copy;
}

QJsonObject MemoryGame::toJson() const {
    QJsonArray faces, owners, turned;
    for (int c : cards) faces.append(c);
    for (const auto& o : owner) owners.append(RecordReader::sideJson(o));
    for (int p : open) turned.append(p);
    QJsonObject o{{"cards", faces},
                  {"owner", owners},
                  {"open", turned},
                  {"turn", Sides::rawValue(turn)},
                  {"starter", Sides::rawValue(starter)},
                  {"scoreMe", scoreMe},
                  {"scorePartner", scorePartner}};
    if (lastMover) o["lastMover"] = Sides::rawValue(*lastMover);
    return o;
}

std::optional<MemoryGame> MemoryGame::fromJson(const QJsonValue& value) {
    RecordReader r(value);
    MemoryGame g;
    const QList<qint64> faces = r.integers("cards");
    g.owner = r.sides("owner");
    const QList<qint64> turned = r.integers("open");
    g.turn = r.side("turn");
    g.starter = r.side("starter");
    g.lastMover = r.optionalSide("lastMover");
    g.scoreMe = std::max<qint64>(0, r.integer("scoreMe"));
    g.scorePartner = std::max<qint64>(0, r.integer("scorePartner"));
    if (!r.ok()) return std::nullopt;

    // Every picture in range, and the cards still in play pair up.
    g.owner.resize(kCards);
    // The loop stops at the first picture out of range. Cards already won are left out of the
    // count.
    bool playable = faces.size() == kCards;
    QMap<qint64, int> inPlay;
    for (int i = 0; playable && i < kCards; ++i) {
        playable = faces[i] >= 0 && faces[i] < kPictures;
        if (!g.owner[i]) ++inPlay[faces[i]];
    }
    // If one twin is marked as won and the other is not, its picture counts 1 and could never be
    // matched, so the record is dealt anew.
    for (int count : inPlay) playable = playable && count % 2 == 0;
    if (!playable) {
        g.cards = deal();
        g.owner = QList<std::optional<Side>>(kCards);
        return g;  // nothing open on a new deal
    }
    g.cards = QList<int>(faces.begin(), faces.end());
    for (qint64 p : turned) {
        // The range test comes first because it guards the owner lookup. With card 3 already won,
        // stored positions 3, 5, 5, 7, 8 become 5 and 7.
        const bool turnable = p >= 0 && p < kCards && !g.owner[p] && !g.open.contains(int(p));
        if (turnable && g.open.size() < 2) g.open << int(p);
    }
    return g;
}
