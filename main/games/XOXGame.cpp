/*
 * Holds the rules of a three-by-three game and its conversion to and from JSON. play() is the step
 * that fills cells, finds a win and counts it; restart() then clears the board for the next game
 * while the scores run on. swapped() gives the same game as the other side sees it, and fromJson()
 * rejects badly typed records but repairs some inconsistent ones.
 */
#include "games/XOXGame.h"

#include "games/RecordReader.h"
#include "platform/GameNumbers.h"

#include <QJsonArray>

#include <algorithm>

namespace {

std::optional<Side> swapSide(const std::optional<Side>& side) {
    return side ? std::optional(Sides::other(*side)) : std::nullopt;
}

}  // namespace

const QList<QList<int>>& XOXGame::lines() {
    static const QList<QList<int>> table{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {0, 3, 6},
                                         {1, 4, 7}, {2, 5, 8}, {0, 4, 8}, {2, 4, 6}};
    return table;
}

bool XOXGame::full() const {
    return std::all_of(board.begin(), board.end(), [](const auto& c) { return c.has_value(); });
}

bool XOXGame::play(int cell, Side side) {
    // The winner is tested separately because a win can leave cells free and the turn unchanged.
    if (winner || full() || turn != side) return false;
    if (cell < 0 || cell >= board.size() || board[cell]) return false;
    board[cell] = side;
    lastMover = side;
    for (const QList<int>& candidate : lines()) {
        const bool complete = std::all_of(candidate.begin(), candidate.end(), [&](int i) {
            // The size check keeps a board shorter than nine cells from being read past its end.
            return i < board.size() && board[i] == side;
        });
        if (!complete) continue;
        winner = side;
        line = candidate;
        qint64& score = side == Side::me ? scoreMe : scorePartner;
        score = GameNumbers::plusOne(score);
        // Returning at the first complete line counts a double win once: a move on 0 that fills
        // both 0, 1, 2 and 0, 3, 6 reports the row. The turn stays with the winner.
        return true;
    }
    turn = Sides::other(side);
    return true;
}

void XOXGame::restart() {
    // The opener alternates whoever won, and must flip before turn is taken from it.
    starter = Sides::other(starter);
    board = QList<std::optional<Side>>(kCells);
    turn = starter;
    winner.reset();
    line.reset();
    lastMover.reset();
}

// Only sides and scores change places; line holds cell indexes, which are the same for both.
// Swapping twice gives back the original.
XOXGame XOXGame::swapped() const {
    XOXGame copy = *this;
    for (auto& cell : copy.board) cell = swapSide(cell);
    copy.turn = Sides::other(turn);
    copy.starter = Sides::other(starter);
    copy.winner = swapSide(winner);
    copy.lastMover = swapSide(lastMover);
    std::swap(copy.scoreMe, copy.scorePartner);
    return copy;
}

QJsonObject XOXGame::toJson() const {
    QJsonArray cells;
    for (const auto& cell : board) cells.append(RecordReader::sideJson(cell));
    QJsonObject o{{"board", cells},
                  {"turn", Sides::rawValue(turn)},
                  {"starter", Sides::rawValue(starter)},
                  {"scoreMe", scoreMe},
                  {"scorePartner", scorePartner}};
    // Empty optional members are left out, which fromJson() reads as none, while empty board cells
    // are written as null to keep their positions.
    if (winner) o["winner"] = Sides::rawValue(*winner);
    if (line) {
        QJsonArray cellsOfLine;
        for (int i : *line) cellsOfLine.append(i);
        o["line"] = cellsOfLine;
    }
    if (lastMover) o["lastMover"] = Sides::rawValue(*lastMover);
    return o;
}

std::optional<XOXGame> XOXGame::fromJson(const QJsonValue& value) {
    RecordReader r(value);
    XOXGame g;
    g.board = r.sides("board");
    g.turn = r.side("turn");
    g.starter = r.side("starter");
    g.winner = r.optionalSide("winner");
    const auto line = r.optionalIntegers("line");
    g.lastMover = r.optionalSide("lastMover");
    g.scoreMe = std::max<qint64>(0, r.integer("scoreMe"));
    g.scorePartner = std::max<qint64>(0, r.integer("scorePartner"));
    // Tested after the last read and before the repairs, so that fallback values never reach a
    // returned game.
    if (!r.ok()) return std::nullopt;

    // A short board is filled up with empty cells and a long one is cut, which makes the indexes
    // below valid.
    g.board.resize(kCells);
    // The line is kept only when it is one of the winner's lines on this board;
    // otherwise the winner's first line stands in.
    if (g.winner) {
        std::optional<QList<int>> first;
        for (const QList<int>& candidate : lines()) {
            const bool won = std::all_of(candidate.begin(), candidate.end(),
                                         [&](int i) { return g.board[i] == g.winner; });
            if (!won) continue;
            if (!first) first = candidate;
            if (line && *line == QList<qint64>(candidate.begin(), candidate.end())) {
                g.line = candidate;
                break;
            }
        }
        // If the winner has no complete line here, first is empty too: the winner is kept and line
        // stays none.
        if (!g.line) g.line = first;
    }
    return g;
}
