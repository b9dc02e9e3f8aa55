/*
 * Checks the state of the five games that two computers keep in step. A move is followed by
 * bump(), which raises that game's revision; the state then travels as a JSON document, is swapped
 * to the receiver's point of view and is merged game by game. When merge() returns true the
 * receiver kept something newer and has to send its own state back. The tests take these steps one
 * at a time, then run a whole exchange between two sides, and last feed the reader documents that
 * break the rules.
 */
#include "games/GamesState.h"
#include "platform/Json.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using Rev = GamesState::Rev;

// A state read back from its document, as the other computer gets it.
GamesState roundTrip(const GamesState& s) {
    // Both optionals are used unchecked, so this is only for states whose own document has to be
    // readable; refusals are tested on fromJson directly. Going through the bytes also tests how
    // numbers are written.
    return *GamesState::fromJson(*Json::parse(Json::serialize(s.toJson())));
}

// Every picture on an even number of cards, so the game can be finished.
bool pairsUp(const QList<int>& cards) {
    // Counts each picture over the whole list, so one that lies there four times passes too. In
    // 0,0,1,1,2,2,3,3,4,4,5,6 the 5 is counted once and the list fails.
    for (int c : cards) {
        if (cards.count(c) % 2 != 0) return false;
    }
    // Ten cards in five pairs get through the loop, and an empty list does as well; only the size
    // turns them down.
    return cards.size() == 12;
}

}  // namespace

// The raw names double as keys in the document and in revs, so renaming one would break reading
// what the other computer sends.
TEST(GamesState, SidesAndKindsKeepTheirNamesAndOrder) {
    EXPECT_EQ(Sides::other(Side::me), Side::partner);
    EXPECT_EQ(Sides::other(Side::partner), Side::me);
    // Raw names are case-sensitive: a near miss gives no side instead of a guess.
    EXPECT_EQ(Sides::fromRaw("Me"), std::nullopt);
    QStringList raws;
    for (GameKind k : GameKinds::all()) raws << GameKinds::rawValue(k);
    EXPECT_EQ(raws, (QStringList{"xox", "daily", "quiz", "draw", "memory"}));
    EXPECT_EQ(GameKinds::title(GameKind::xox), "XOX");
    EXPECT_EQ(GameKinds::icon(GameKind::draw), "game_draw");
    EXPECT_EQ(GameKinds::emoji(GameKind::xox), QString::fromUtf8("\u2B55\uFE0F"));
}

TEST(GamesState, BumpCountsChangesPerGameAtTheCurrentTime) {
    // Holds the clock still, so the time bump() stores can be compared exactly and moves only
    // through RunLoop::advance.
    VirtualTime vt;
    GamesState s;
    s.bump(GameKind::quiz);
    ASSERT_TRUE(s.revs);
    // Only the bumped game gets an entry; the others stay absent until a merge fills them in.
    EXPECT_EQ(s.revs->size(), 1);
    EXPECT_EQ(s.rev(GameKind::quiz).n, 1);
    const double first = s.rev(GameKind::quiz).at;
    // Revision times are seconds with the milliseconds as a fraction, hence the division by 1000.0
    // and not by 1000, which would cut them off.
    EXPECT_DOUBLE_EQ(first, RunLoop::now().toMSecsSinceEpoch() / 1000.0);
    RunLoop::advance(2.5);
    s.bump(GameKind::quiz);
    EXPECT_EQ(s.rev(GameKind::quiz).n, 2);
    EXPECT_DOUBLE_EQ(s.rev(GameKind::quiz).at, first + 2.5);

    // At the limit the count stays put instead of overflowing; the time still moves.
    s.revs->insert("xox", Rev{std::numeric_limits<qint64>::max(), 1});
    s.bump(GameKind::xox);
    EXPECT_EQ(s.rev(GameKind::xox).n, std::numeric_limits<qint64>::max());
    EXPECT_GT(s.rev(GameKind::xox).at, 1);
}

// The count n decides first, and the time only between equal counts; a game with a revision beats
// one without. The result is true when the local game was kept, which is what tells a caller to
// send its state back.
TEST(GamesState, MergeTakesTheNewerGameWholeAndReportsWhenTheLocalOneWon) {
    struct Row {
        const char* name;
        std::optional<Rev> local, received;
        bool takesReceived;
    } rows[] = {
        {"both missing: a tie", std::nullopt, std::nullopt, true},
        {"higher n received", Rev{2, 900}, Rev{3, 100}, true},
        {"higher n local, whatever the time", Rev{3, 100}, Rev{2, 900}, false},
        {"equal n, later time received", Rev{2, 100}, Rev{2, 100.5}, true},
        {"equal n, later time local", Rev{2, 100.5}, Rev{2, 100}, false},
        {"received missing", Rev{1, 5}, std::nullopt, false},
        {"local missing", std::nullopt, Rev{1, 5}, true},
    };
    for (const Row& row : rows) {
        GamesState local, received;
        // The two indexes mark the copies: 3 afterwards means the local quiz was kept, 7 that the
        // received one was taken.
        local.quiz.index = 3;
        received.quiz.index = 7;
        if (row.local) local.revs = QMap<QString, Rev>{{"quiz", *row.local}};
        if (row.received) received.revs = QMap<QString, Rev>{{"quiz", *row.received}};
        // Everything else identical, so only the quiz decides.
        received.memory = local.memory;
        received.daily = local.daily;
        const bool result = local.merge(received);
        EXPECT_EQ(local.quiz.index, row.takesReceived ? 7 : 3) << row.name;
        EXPECT_EQ(result, !row.takesReceived) << row.name;
        ASSERT_TRUE(local.revs) << row.name;
        EXPECT_EQ(local.revs->size(), 5) << row.name;  // present for every game afterwards
        // Only the chosen branch is evaluated, so *row.local is read just in the rows where the
        // local game wins, and those have a local revision.
        EXPECT_EQ(local.rev(GameKind::quiz),
                  row.takesReceived ? received.rev(GameKind::quiz) : Rev(*row.local))
            << row.name;
    }
}

// Whatever the two sides do at once, they have to end with one state. The row with equal count and
// equal time is the hard one: if each side simply took what it received, they would trade their
// drawings and still differ.
TEST(GamesState, ConcurrentMovesMergeToTheSameStateInEitherOrder) {
    VirtualTime vt;
    GamesState base;
    // Gives both sides a shared revision of 1 to build on, so a bump of xox or memory makes 2,
    // while the first bump of another game makes 1.
    base.bump(GameKind::xox);
    base.bump(GameKind::memory);
    struct Row {
        const char* name;
        std::function<void(GamesState&)> onA, onB;
    } rows[] = {
        {"different games", [](GamesState& s) { s.xox.play(4, Side::me), s.bump(GameKind::xox); },
         [](GamesState& s) { s.daily.set("deniz", Side::me), s.bump(GameKind::daily); }},
        {"the same game, B later",
         [](GamesState& s) { s.quiz.choose(1, Side::me), s.bump(GameKind::quiz); },
         [](GamesState& s) {
             // Both quiz bumps give n = 1, so this one millisecond is all that makes B's answer
             // the newer one.
             RunLoop::advance(0.001);
             s.quiz.choose(2, Side::me), s.bump(GameKind::quiz);
         }},
        {"the same game in the same millisecond",
         [](GamesState& s) { s.draw.submit({}, Side::me), s.bump(GameKind::draw); },
         [](GamesState& s) { s.draw.next(), s.bump(GameKind::draw); }},
        {"one game twice against once",
         [](GamesState& s) {
             // Two bumps take memory from 1 to 3, while B's restart reaches only 2: the flips win
             // by count, whatever the clock says.
             s.memory.flip(0, Side::me), s.bump(GameKind::memory);
             s.memory.flip(1, Side::me), s.bump(GameKind::memory);
         },
         [](GamesState& s) { s.memory.restart(), s.bump(GameKind::memory); }},
        {"two fresh states, no revisions", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        // A holds the creator's point of view, B its own; B's copy is swapped on the way.
        GamesState a = row.onA ? base : GamesState{};
        // Swapped, B sees itself as Side::me, which is why the moves of both sides are written
        // with Side::me.
        GamesState b = row.onB ? base.swapped() : GamesState{};
        // Two fresh series of noughts and crosses are mirror images (each
        // side opens its own); nothing tells them apart, and the first move
        // settles it. The deals and questions must still agree.
        if (!row.onB) b.xox = a.xox.swapped();
        if (row.onA) row.onA(a);
        if (row.onB) row.onB(b);
        // Both send their change; whoever then keeps a newer game sends again.
        GamesState aGot = a, bGot = b;
        bool aSends = true, bSends = true;
        // Four rounds are the limit, so two sides that keep answering each other end in a failed
        // check and not in an endless loop.
        for (int round = 0; (aSends || bSends) && round < 4; ++round) {
            // Both messages are copied before either merge, as if they crossed on the way: neither
            // side has seen the other's when it sends.
            const GamesState aOut = aGot, bOut = bGot;
            const bool aSent = aSends, bSent = bSends;
            aSends = bSends = false;
            // The receiver turns the document to its own side before merging. With different
            // games, A keeps its newer xox and B its newer daily, so both send once more; by then
            // the states match and neither has a reason to answer.
            if (aSent) bSends = bGot.merge(roundTrip(aOut).swapped()) || bSends;
            if (bSent) aSends = aGot.merge(roundTrip(bOut).swapped()) || aSends;
        }
        // Shows that the loop ended because both sides fell silent, not because it ran out of
        // rounds.
        EXPECT_FALSE(aSends || bSends) << row.name;
        // B's state is turned back to A's point of view for the comparison. The revisions are
        // taken out of both and compared on their own below.
        GamesState aView = aGot, bView = bGot.swapped();
        aView.revs.reset();
        bView.revs.reset();
        EXPECT_EQ(aView, bView) << row.name;
        EXPECT_EQ(aGot.revs, bGot.revs) << row.name;
    }
}

TEST(GamesState, SwappedTurnsEverySideAndTwiceGivesTheSameState) {
    GamesState s;
    s.xox = XOXGame{.board = {Side::me, Side::me, Side::me, Side::partner, Side::partner,
                              std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                    .turn = Side::me,
                    .starter = Side::partner,
                    .winner = Side::me,
                    .line = QList<int>{0, 1, 2},
                    .lastMover = Side::me,
                    .scoreMe = 3,
                    .scorePartner = 1};
    s.daily = DailyQuestion{4, "deniz", std::nullopt};
    s.quiz = QuizGame{2, 1, std::nullopt, 5, 9};
    s.draw = DrawGame{1, std::nullopt, QList<GameLine>{}};
    s.memory.owner[3] = Side::partner;
    s.memory.open = {5};
    s.memory.lastMover = Side::partner;
    s.memory.scorePartner = 1;
    s.bump(GameKind::quiz);

    const GamesState w = s.swapped();
    EXPECT_EQ(w.xox.winner, Side::partner);
    EXPECT_EQ(w.xox.board[0], Side::partner);
    EXPECT_EQ(w.xox.board[5], std::nullopt);
    EXPECT_EQ(w.xox.starter, Side::me);
    // Cell positions belong to no side, so the line stays while its owner changes.
    EXPECT_EQ(w.xox.line, (QList<int>{0, 1, 2}));
    EXPECT_EQ(w.xox.scoreMe, 1);
    EXPECT_EQ(w.xox.scorePartner, 3);
    EXPECT_EQ(w.daily, (DailyQuestion{4, std::nullopt, "deniz"}));
    EXPECT_EQ(w.quiz, (QuizGame{2, std::nullopt, 1, 5, 9}));
    EXPECT_EQ(w.draw.me, QList<GameLine>{});
    EXPECT_EQ(w.memory.owner[3], Side::me);
    EXPECT_EQ(w.memory.open, QList<int>{5});
    EXPECT_EQ(w.memory.cards, s.memory.cards);
    EXPECT_EQ(w.memory.scoreMe, 1);
    // Revisions have to come through a swap unchanged, or the merge on the other computer would
    // compare different numbers.
    EXPECT_EQ(w.revs, s.revs);
    EXPECT_EQ(w.swapped(), s);
}

TEST(GamesState, DocumentsRoundTripAndKeepTheirKeys) {
    VirtualTime vt;
    GamesState s;
    s.xox.play(4, Side::me);
    s.draw.submit({GameLine{{{1.5, 2}, {3, 4}}}}, Side::partner);
    s.bump(GameKind::draw);
    EXPECT_EQ(roundTrip(s), s);

    const QJsonObject doc = s.toJson();
    EXPECT_EQ(doc.keys(), (QStringList{"daily", "draw", "memory", "quiz", "revs", "xox"}));
    // A side that has not answered is left out of the record, not written as null.
    EXPECT_EQ(doc["daily"].toObject().keys(), QStringList{"index"});
    // Empty cells are written as null, since leaving them out would shift the cells after them.
    EXPECT_EQ(doc["xox"].toObject()["board"].toArray()[0], QJsonValue::Null);
    // An empty list is still written, because the reader refuses a memory record without this key.
    EXPECT_EQ(doc["memory"].toObject()["open"], QJsonArray{});
    EXPECT_EQ(Json::serialize(doc["draw"].toObject()["partner"]),
              QByteArray(R"([{"points":[[1.5,2],[3,4]]}])"));

    QJsonObject noRevs = doc;
    noRevs.remove("revs");
    // The revisions may be missing without the document being refused, unlike a game's record.
    EXPECT_EQ(GamesState::fromJson(noRevs)->revs, std::nullopt);
    QJsonObject nullAnswer = doc;
    nullAnswer["daily"] = QJsonObject{{"index", 3}, {"me", QJsonValue::Null}};
    // Null and a missing key read the same: no answer yet.
    EXPECT_EQ(GamesState::fromJson(nullAnswer)->daily, (DailyQuestion{3, {}, {}}));
}

// What the partner's computer may send: documents that cannot be read are
// refused whole; records that break a game's rules are repaired so that
// play goes on and nothing reads outside its arrays.
TEST(GamesState, HostileDocumentsAreRefusedOrRepaired) {
    const QJsonObject good = GamesState{}.toJson();
    // Gives the document of a fresh state with a single field changed, so a row fails or passes
    // for that field alone. An undefined value takes the field out.
    const auto with = [&](const QString& game, const QString& key, const QJsonValue& v) {
        QJsonObject doc = good, record = good[game].toObject();
        if (v.isUndefined()) {
            record.remove(key);
        } else {
            record[key] = v;
        }
        // The record is a copy, so the change reaches the document only when it is put back.
        doc[game] = record;
        return doc;
    };
    const QJsonArray twelveNulls = good["memory"].toObject()["owner"].toArray();
    const qint64 max = std::numeric_limits<qint64>::max();
    struct Row {
        const char* name;
        QJsonObject doc;
        std::function<void(const GamesState&)> check;  // null: refused
    } rows[] = {
        {"memory without open", with("memory", "open", QJsonValue::Undefined), nullptr},
        {"a game missing",
         [&] {
             QJsonObject d = good;
             d.remove("quiz");
             return d;
         }(),
         nullptr},
        {"a side misspelled", with("xox", "turn", "Me"), nullptr},
        {"an index with a fraction", with("daily", "index", 2.5), nullptr},
        {"an index beyond 64 bits", with("quiz", "index", 1e30), nullptr},
        {"a score as text", with("xox", "scoreMe", "3"), nullptr},
        {"a revision with a fraction",
         [&] {
             QJsonObject d = good;
             d["revs"] = QJsonObject{{"xox", QJsonObject{{"n", 1.5}, {"at", 1}}}};
             return d;
         }(),
         nullptr},
        {"a short board", with("xox", "board", QJsonArray{"me", QJsonValue::Null}),
         [](const GamesState& s) {
             EXPECT_EQ(s.xox.board.size(), 9);
             EXPECT_EQ(s.xox.board[0], Side::me);
             // Cell 9 is the first past the board and has to be turned down. The move is tried on
             // a copy because s is const.
             EXPECT_FALSE(XOXGame(s.xox).play(9, Side::me));
         }},
        {"a long board",
         with("xox", "board",
              QJsonArray{"me", "me", "me", "me", "me", "me", "me", "me", "me", "me", "me"}),
         [](const GamesState& s) { EXPECT_EQ(s.xox.board.size(), 9); }},
        {"a winner whose line is out of range",
         [&] {
             QJsonObject d = with("xox", "winner", "me");
             QJsonObject x = d["xox"].toObject();
             x["board"] = QJsonArray{"me",
                                     "me",
                                     "me",
                                     QJsonValue::Null,
                                     QJsonValue::Null,
                                     QJsonValue::Null,
                                     QJsonValue::Null,
                                     QJsonValue::Null,
                                     QJsonValue::Null};
             x["line"] = QJsonArray{-1, 40, 7};
             d["xox"] = x;
             return d;
         }(),
         [](const GamesState& s) {
             // The sent line -1, 40, 7 is dropped and the real one found from the board, where
             // cells 0, 1 and 2 are mine.
             EXPECT_EQ(s.xox.line, (QList<int>{0, 1, 2}));
         }},
        {"negative scores", with("xox", "scoreMe", -4),
         [](const GamesState& s) { EXPECT_EQ(s.xox.scoreMe, 0); }},
        {"a score at the limit", with("xox", "scorePartner", max),
         [](const GamesState& s) {
             XOXGame x = s.xox;
             // The first mover takes 3, 4 and 8, which is no line; the second takes 0, 1 and 2 and
             // wins with the sixth move. The win would raise a score already at the limit, so it
             // has to stay there.
             for (int cell : {3, 0, 4, 1, 8, 2}) x.play(cell, x.turn);  // the partner's line
             EXPECT_EQ(x.winner, Side::partner);
             EXPECT_EQ(x.scorePartner, std::numeric_limits<qint64>::max());
         }},
        {"a negative index selects from the end", with("daily", "index", -1),
         [](const GamesState& s) {
             // The % operator keeps the sign in C++, so -1 % n is -1 and would read before the
             // list; the index has to be brought into range first.
             EXPECT_EQ(s.daily.question(), "Seninle ilgili bilmediğim bir şey söyle.");
         }},
        {"an index at the limit moves on without overflowing", with("quiz", "index", max),
         [](const GamesState& s) {
             QuizGame q = s.quiz;
             q.next();
             EXPECT_GE(q.index, 0);
             // The limit ends in 7, so this is entry 7 counted from zero. Comparing addresses
             // shows that item() refers to the list's own entry.
             EXPECT_EQ(&q.item(), &GameContent::quiz()[max % 10]);
         }},
        {"a quiz pick outside the options", with("quiz", "partner", 7),
         [](const GamesState& s) { EXPECT_EQ(s.quiz.partner, std::nullopt); }},
        {"a negative quiz pick", with("quiz", "me", -1),
         [](const GamesState& s) { EXPECT_EQ(s.quiz.me, std::nullopt); }},
        {"negative quiz counters", with("quiz", "rounds", -3),
         [](const GamesState& s) { EXPECT_EQ(s.quiz.rounds, 0); }},
        {"ten cards", with("memory", "cards", QJsonArray{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}),
         [](const GamesState& s) {
             EXPECT_TRUE(pairsUp(s.memory.cards));
             EXPECT_EQ(s.memory.owner.size(), 12);
         }},
        {"a picture out of range",
         with("memory", "cards", QJsonArray{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, -5, -5}),
         [](const GamesState& s) {
             // The two -5 cards do pair up, so only a range check can catch them; valid pictures
             // run from 0 to 17.
             for (int c : s.memory.cards) EXPECT_TRUE(c >= 0 && c < 18);
         }},
        {"a picture without its twin",
         with("memory", "cards", QJsonArray{0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6}),
         [](const GamesState& s) { EXPECT_TRUE(pairsUp(s.memory.cards)); }},
        {"five owners", with("memory", "owner", QJsonArray{"me", "me"}),
         [](const GamesState& s) { EXPECT_EQ(s.memory.owner.size(), 12); }},
        {"open positions outside the cards", with("memory", "open", QJsonArray{-1, 12, 99}),
         [](const GamesState& s) { EXPECT_TRUE(s.memory.open.isEmpty()); }},
        {"the same position open twice", with("memory", "open", QJsonArray{2, 2}),
         [](const GamesState& s) { EXPECT_EQ(s.memory.open, QList<int>{2}); }},
        {"a revision at the limit and another game's name",
         [&] {
             QJsonObject d = good;
             d["revs"] = QJsonObject{{"xox", QJsonObject{{"n", max}, {"at", 1}}},
                                     {"chess", QJsonObject{{"n", 1}, {"at", 1}}}};
             return d;
         }(),
         [](const GamesState& s) {
             // The entry for a name that is no game is dropped, while the rest of the revisions
             // are kept.
             EXPECT_EQ(s.revs->keys(), QStringList{"xox"});
             GamesState bumped = s;
             bumped.bump(GameKind::xox);
             EXPECT_EQ(bumped.rev(GameKind::xox).n, std::numeric_limits<qint64>::max());
         }},
    };
    // Numbers beyond doubles never get past the JSON reader.
    EXPECT_EQ(Json::parse(R"({"draw":{"index":0,"me":[{"points":[[1e999,2]]}]}})"), std::nullopt);
    for (const Row& row : rows) {
        const auto state = GamesState::fromJson(row.doc);
        // A row without a check expects a refusal, and there is no state to go on with.
        if (!row.check) {
            EXPECT_FALSE(state) << row.name;
            continue;
        }
        ASSERT_TRUE(state) << row.name;
        row.check(*state);
        // Whatever came in, every move or flip stays inside the arrays.
        GamesState s = *state;
        // Runs from one before the first card to one past the last, 11, and so well past the
        // board's last cell, 8, for both sides.
        for (int i = -1; i <= 12; ++i) {
            for (Side side : {Side::me, Side::partner}) {
                s.xox.play(i, side);
                s.memory.flip(i, side);
                // Called after each flip whether or not two cards lie open, so it has to cope with
                // both.
                s.memory.settleMiss();
            }
        }
        // No run of moves may add or lose a card.
        EXPECT_EQ(s.memory.cards.size(), 12) << row.name;
    }
}
