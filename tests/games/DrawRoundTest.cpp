#include "games/DrawRound.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The countdown and its deadline, without a screen.
TEST(DrawRound, TheDeadlineSendsTheDrawingOnceAndTheCountdownNeverGoesBelowZero) {
    VirtualTime vt;
    Settings::remove("roundTest.games");
    GameStore store("roundTest.games");
    DrawRound round(Side::partner, store);
    EXPECT_EQ(round.phase(), DrawRound::Phase::idle);
    EXPECT_EQ(round.timeText(), "0.0 sn");

    round.start();
    round.setLines({GameLine{{{1, 2}, {3, 4}}}});
    EXPECT_EQ(round.timeText(), "5.0 sn");
    RunLoop::advance(0.05);  // between ticks: unchanged
    EXPECT_EQ(round.timeText(), "5.0 sn");
    RunLoop::advance(4.9);
    EXPECT_EQ(round.phase(), DrawRound::Phase::running);
    EXPECT_GE(round.timeLeft(), 0);
    RunLoop::advance(0.2);
    EXPECT_EQ(round.phase(), DrawRound::Phase::submitted);
    EXPECT_EQ(store.state().draw.partner, (QList<GameLine>{GameLine{{{1, 2}, {3, 4}}}}));
    const auto rev = store.state().rev(GameKind::draw);
    // Long enough for the announcement and the stage's own after-animation
    // clean-up to be done with too.
    RunLoop::advance(30);
    EXPECT_EQ(store.state().rev(GameKind::draw), rev);
    EXPECT_EQ(RunLoop::pendingCount(), 0);  // the ticker stopped

    // A new start on the next topic begins with an empty drawing.
    store.submitDrawing({}, Side::me);
    EXPECT_EQ(round.phase(), DrawRound::Phase::revealed);
    round.next();
    EXPECT_EQ(round.phase(), DrawRound::Phase::idle);
    EXPECT_TRUE(round.lines().isEmpty());
    Settings::remove("roundTest.games");
}
