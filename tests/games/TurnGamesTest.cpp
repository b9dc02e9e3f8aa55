/*
 * Tests the rules of the two turn games as plain values, with no store, view or clock. Moves run
 * in order, and a refused one is reported by its return value and leaves the game as it was; the
 * tables then compare the end state. A win or a match keeps the turn, and restart hands the
 * opening to the other side. In the card game a miss waits for a separate settle call before the
 * turn passes.
 */
#include "games/MemoryGame.h"
#include "games/XOXGame.h"

#include <gtest/gtest.h>

namespace {

using Moves = QList<QPair<int, Side>>;
constexpr Side me = Side::me, partner = Side::partner;

// A memory game with a known deal: pictures 0..5 on positions 0..5 and again on 6..11.
MemoryGame knownDeal() {
    // The pair of position p is p + 6 for p from 0 to 5; the tests below rely on this.
    return MemoryGame{.cards = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5}};
}

}  // namespace

TEST(XOXGame, TurnsWinsAndDraws) {
    // accepted holds one result per move, and {} means no winner or no line. In the row with two
    // lines, cell 4 completes both 0-4-8 and 2-4-6, and the first is reported.
    struct Row {
        const char* name;
        Moves moves;
        QList<bool> accepted;
        std::optional<Side> winner;
        std::optional<QList<int>> line;
        Side turn;
        bool full;
    } rows[] = {
        {"the partner may not open", {{4, partner}}, {false}, {}, {}, me, false},
        {"a move passes the turn", {{4, me}}, {true}, {}, {}, partner, false},
        {"an occupied cell, cell 9 and cell -1",
         {{4, me}, {4, partner}, {9, partner}, {-1, partner}},
         {true, false, false, false},
         {},
         {},
         partner,
         false},
        {"the top row wins and the winner keeps the turn",
         {{0, me}, {3, partner}, {1, me}, {4, partner}, {2, me}, {5, partner}},
         {true, true, true, true, true, false},
         me,
         QList<int>{0, 1, 2},
         me,
         false},
        {"two lines at once report the first of the table",
         {{0, me},
          {1, partner},
          {2, me},
          {3, partner},
          {8, me},
          {5, partner},
          {6, me},
          {7, partner},
          {4, me}},
         {true, true, true, true, true, true, true, true, true},
         me,
         QList<int>{0, 4, 8},
         me,
         true},
        {"a full board without a line is drawn",
         {{0, me},
          {1, partner},
          {2, me},
          {4, partner},
          {3, me},
          {5, partner},
          {7, me},
          {6, partner},
          {8, me}},
         {true, true, true, true, true, true, true, true, true},
         {},
         {},
         partner,
         true},
    };
    for (const Row& row : rows) {
        XOXGame g;
        QList<bool> accepted;
        for (const auto& [cell, side] : row.moves) accepted << g.play(cell, side);
        EXPECT_EQ(accepted, row.accepted) << row.name;
        EXPECT_EQ(g.winner, row.winner) << row.name;
        EXPECT_EQ(g.line, row.line) << row.name;
        // A winning move leaves the turn with the winner, while the ninth move of a draw still
        // passes it, so the drawn row ends on the partner.
        EXPECT_EQ(g.turn, row.turn) << row.name;
        EXPECT_EQ(g.full(), row.full) << row.name;
        EXPECT_EQ(g.finished(), row.full || row.winner.has_value()) << row.name;
        EXPECT_EQ(g.scoreMe, row.winner == me ? 1 : 0) << row.name;
        if (!row.moves.isEmpty() && row.accepted.contains(true)) {
            EXPECT_TRUE(g.lastMover) << row.name;
        }
    }
}

TEST(XOXGame, RestartAlternatesTheStarterAndKeepsTheScores) {
    XOXGame g;
    for (int cell : {0, 3, 1, 4, 2}) g.play(cell, g.turn);
    ASSERT_EQ(g.winner, me);
    // Cell 8 is empty and the turn is mine, so what refuses the move is the finished game.
    EXPECT_FALSE(g.play(8, me));
    EXPECT_FALSE(g.play(8, partner));
    g.restart();
    EXPECT_EQ(g.starter, partner);
    EXPECT_EQ(g.turn, partner);
    EXPECT_EQ(g.scoreMe, 1);
    EXPECT_EQ(g.board, QList<std::optional<Side>>(9));
    EXPECT_FALSE(g.winner || g.line || g.lastMover);
    g.restart();  // whatever the result, the starter alternates
    EXPECT_EQ(g.starter, me);
}

TEST(MemoryGame, DealHoldsSixPicturesTwice) {
    for (int i = 0; i < 20; ++i) {
        const QList<int> cards = MemoryGame::deal();
        ASSERT_EQ(cards.size(), 12);
        QMap<int, int> counts;
        for (int c : cards) {
            // Faces repeat from picture 18 on, so numbers below 18 keep two different pictures
            // from sharing a face.
            EXPECT_TRUE(c >= 0 && c < 18);
            ++counts[c];
        }
        EXPECT_EQ(counts.size(), 6);
        for (int n : counts) EXPECT_EQ(n, 2);
    }
}

TEST(MemoryGame, FlipsMatchesMissesAndTheSettle) {
    using R = MemoryGame::FlipResult;
    struct Row {
        const char* name;
        Moves flips;
        QList<R> results;
        QList<int> open;
        Side turn;
        qint64 scoreMe, scorePartner;
    } rows[] = {
        {"a first card", {{3, me}}, {R::first}, {3}, me, 0, 0},
        {"the same card again", {{3, me}, {3, me}}, {R::first, R::none}, {3}, me, 0, 0},
        {"the side not on turn", {{3, partner}}, {R::none}, {}, me, 0, 0},
        {"outside the cards", {{12, me}, {-1, me}}, {R::none, R::none}, {}, me, 0, 0},
        {"a pair: the mover owns it and flips again",
         {{1, me}, {7, me}, {2, me}},
         {R::first, R::matched, R::first},
         {2},
         me,
         1,
         0},
        {"an owned card",
         {{1, me}, {7, me}, {7, me}},
         {R::first, R::matched, R::none},
         {},
         me,
         1,
         0},
        {"a miss stays open and stops every flip",
         {{1, me}, {2, me}, {3, me}, {3, partner}},
         {R::first, R::missed, R::none, R::none},
         {1, 2},
         me,
         0,
         0},
    };
    for (const Row& row : rows) {
        // In this deal 1 and 7 match, while 1 and 2 miss. The turn stays with me in both cases;
        // after a miss the two open cards block both sides.
        MemoryGame g = knownDeal();
        QList<R> results;
        for (const auto& [position, side] : row.flips) results << g.flip(position, side);
        EXPECT_EQ(results, row.results) << row.name;
        EXPECT_EQ(g.open, row.open) << row.name;
        EXPECT_EQ(g.turn, row.turn) << row.name;
        EXPECT_EQ(g.scoreMe, row.scoreMe) << row.name;
        EXPECT_EQ(g.scorePartner, row.scorePartner) << row.name;
    }

    // The settle closes a miss and passes the turn, once.
    MemoryGame g = knownDeal();
    g.flip(1, me), g.flip(2, me);
    g.settleMiss();
    EXPECT_TRUE(g.open.isEmpty());
    EXPECT_EQ(g.turn, partner);
    // Nothing is open now, so a second settle must not hand the turn back.
    g.settleMiss();
    EXPECT_EQ(g.turn, partner);
    g.flip(0, partner);
    g.settleMiss();  // one card open: nothing
    EXPECT_EQ(g.open, QList<int>{0});
    EXPECT_EQ(g.turn, partner);
}

TEST(MemoryGame, FinishWinnerAndRestart) {
    for (const auto& [mine, winner] :
         QList<QPair<int, std::optional<Side>>>{{3, std::nullopt}, {4, me}, {2, partner}}) {
        MemoryGame g = knownDeal();
        for (int picture = 0; picture < 6; ++picture) {
            const Side side = picture < mine ? me : partner;
            // Set by hand, because a match keeps the turn and no miss occurs here to pass it.
            g.turn = side;
            EXPECT_FALSE(g.finished());
            EXPECT_EQ(g.flip(picture, side), MemoryGame::FlipResult::first);
            EXPECT_EQ(g.flip(picture + 6, side), MemoryGame::FlipResult::matched);
        }
        EXPECT_TRUE(g.finished());
        EXPECT_EQ(g.winner(), winner);
        EXPECT_EQ(g.flip(0, g.turn), MemoryGame::FlipResult::none);
        g.restart();
        EXPECT_EQ(g.starter, partner);
        EXPECT_EQ(g.turn, partner);
        // The scores count the pairs of one game and start again at 0, unlike the XOX score, which
        // restart keeps.
        EXPECT_EQ(g.scoreMe + g.scorePartner, 0);
        EXPECT_FALSE(g.finished());
        EXPECT_FALSE(g.lastMover);
    }
}
