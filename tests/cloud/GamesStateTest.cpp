/*
 * Checks how two copies of the games' state are combined and how one is turned round to be read
 * from the other side. Quiz records marked "local" or "received" go through merge, so the
 * surviving marker shows which copy won, and the returned flag must agree with it. The second test
 * builds a state with one finished board and one half-answered daily question, then compares it
 * with its swapped form.
 */
#include "cloud/GamesState.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// A state whose quiz record carries a marker and whose quiz revision is given.
GamesState withQuiz(const QString& marker, std::optional<GamesState::Rev> rev) {
    GamesState state;
    QJsonObject quiz = state.game(GameKind::quiz);
    quiz["marker"] = marker;
    state.setGame(GameKind::quiz, quiz);
    if (rev) {
        QJsonObject json = state.toJson();
        // The whole "revs" object is replaced, so the quiz is the only game with a revision here.
        // The trip through JSON is how a test sets an exact revision and time.
        json["revs"] = QJsonObject{{"quiz", QJsonObject{{"n", rev->n}, {"at", rev->at}}}};
        state = *GamesState::fromJson(json);
    }
    return state;
}

}  // namespace

TEST(GamesState, MergeTakesTheNewerGameAndReportsWhenTheLocalOneWon) {
    using Rev = GamesState::Rev;
    // The number n decides first and the time at only breaks a tie: 3 at time 1 beats 2 at time
    // 100, while 2 at 101 beats 2 at 100.5. A full tie goes to the received copy.
    struct Row {
        const char* name;
        std::optional<Rev> local, received;
        bool keepsLocal;
    } rows[] = {
        {"two fresh states: the received copy", {}, {}, false},
        {"higher received revision", Rev{2, 10}, Rev{3, 5}, false},
        {"higher local revision, whatever the time", Rev{3, 1}, Rev{2, 100}, true},
        {"equal revisions and times: the received copy", Rev{2, 100.5}, Rev{2, 100.5}, false},
        {"equal revisions, local later", Rev{2, 101}, Rev{2, 100.5}, true},
    };
    for (const Row& row : rows) {
        GamesState local = withQuiz("local", row.local);
        const bool result = local.merge(withQuiz("received", row.received));
        EXPECT_EQ(result, row.keepsLocal) << row.name;
        EXPECT_EQ(local.game(GameKind::quiz)["marker"].toString(),
                  row.keepsLocal ? "local" : "received")
            << row.name;
        ASSERT_TRUE(local.revs()) << row.name;
        // The inputs name at most the quiz in "revs", yet the merged state must hold five entries.
        EXPECT_EQ(local.revs()->size(), 5) << row.name;
    }
}

TEST(GamesState, SwappedTurnsEverySideAndTwiceGivesTheSameState) {
    GamesState state;
    QJsonObject xox = state.game(GameKind::xox);
    xox["board"] = QJsonArray{"me", "me", "me", "partner", QJsonValue::Null, "partner",
                              QJsonValue::Null, QJsonValue::Null, QJsonValue::Null};
    xox["winner"] = "me";
    xox["line"] = QJsonArray{0, 1, 2};
    xox["scoreMe"] = 3;
    xox["scorePartner"] = 1;
    state.setGame(GameKind::xox, xox);
    state.setGame(GameKind::daily, QJsonObject{{"index", 4}, {"me", "Deniz"}});
    state.bump(GameKind::daily);

    const GamesState swapped = state.swapped();
    const QJsonObject s = swapped.game(GameKind::xox);
    EXPECT_EQ(s["winner"].toString(), "partner");
    EXPECT_EQ(s["board"].toArray()[0].toString(), "partner");
    EXPECT_EQ(s["board"].toArray()[3].toString(), "me");
    EXPECT_EQ(s["scoreMe"].toInt(), 1);
    EXPECT_EQ(s["scorePartner"].toInt(), 3);
    // The winning line holds cell numbers, not sides, so it must come through unchanged.
    EXPECT_EQ(s["line"], xox["line"]);
    EXPECT_EQ(swapped.game(GameKind::daily),
              (QJsonObject{{"index", 4}, {"partner", "Deniz"}}));
    EXPECT_EQ(swapped.revs(), state.revs());
    // Only "me" has answered the daily question. After the swap that answer is filed under
    // "partner", so the turned state waits for "me" and the original does not.
    EXPECT_TRUE(swapped.waitsFor(GameKind::daily, Side::me));
    EXPECT_FALSE(state.waitsFor(GameKind::daily, Side::me));

    EXPECT_EQ(swapped.swapped(), state);
}
