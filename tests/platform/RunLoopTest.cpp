#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

TEST(RunLoop, WaitZeroRunsOnlyAfterTheCurrentTurnEnds) {
    bool ran = false, negative = false;
    wait(0, [&] { ran = true; });
    wait(-1, [&] { negative = true; });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(negative);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(negative);
}

TEST(RunLoop, VirtualWaitZeroWaitsForTheNextTurn) {
    VirtualTime vt;
    bool ran = false;
    wait(0, [&] { ran = true; });
    EXPECT_FALSE(ran);
    RunLoop::runPending();
    EXPECT_TRUE(ran);
}

TEST(RunLoop, VirtualClockFiresBlocksAndTimersInDueOrder) {
    VirtualTime vt;
    const double t0 = RunLoop::uptime();
    QStringList log;
    auto at = [&](const QString& what) {
        log << QString("%1@%2").arg(what).arg(RunLoop::uptime() - t0, 0, 'f', 2);
    };
    Timer timer;
    timer.start(0.75, [&] { at("tick"); });
    wait(2, [&] { at("two"); });
    wait(1, [&] {
        at("one");
        // Scheduled from inside a block: same time, after the blocks already due.
        wait(0, [&] { at("one-later"); });
    });
    wait(1, [&] { at("one-b"); });

    RunLoop::advance(2);
    EXPECT_EQ(log, (QStringList{"tick@0.75", "one@1.00", "one-b@1.00", "one-later@1.00",
                                "tick@1.50", "two@2.00"}));
    EXPECT_DOUBLE_EQ(RunLoop::uptime() - t0, 2.0);

    timer.stop();
    log.clear();
    RunLoop::advance(5);
    EXPECT_TRUE(log.isEmpty());
}

TEST(RunLoop, TimersStopRestartAndFireOnce) {
    VirtualTime vt;
    int repeating = 0, once = 0;
    Timer a, b;
    a.start(1, [&] {
        if (++repeating == 3) a.stop();  // stopping from inside its own tick
    });
    b.startOnce(0.5, [&] { ++once; });
    b.startOnce(1.5, [&] { once += 10; });  // a restart replaces the pending fire
    RunLoop::advance(10);
    EXPECT_EQ(repeating, 3);
    EXPECT_EQ(once, 10);
    EXPECT_FALSE(a.isActive());
    EXPECT_FALSE(b.isActive());
    EXPECT_EQ(RunLoop::pendingCount(), 0);
}

TEST(RunLoop, VirtualWallClockMovesWithTime) {
    const QDateTime start(QDate(2026, 5, 1), QTime(8, 0), Qt::UTC);
    RunLoop::useVirtualTime(start);
    RunLoop::advance(90);
    EXPECT_EQ(RunLoop::now(), start.addSecs(90));
    RunLoop::useRealTime();
}

TEST(RunLoop, TimerDestroyedBeforeItFiresNeverRuns) {
    VirtualTime vt;
    bool fired = false;
    {
        Timer t;
        t.start(1, [&] { fired = true; });
    }
    RunLoop::advance(3);
    EXPECT_FALSE(fired);
}

TEST(RunLoop, TimersOfAVirtualClockEndWithIt) {
    Timer timer;
    {
        VirtualTime vt;
        timer.start(1, [] {});
        EXPECT_TRUE(timer.isActive());
    }
    // Back on real time the virtual schedule is gone, so the timer must say so
    // and start again when asked.
    EXPECT_FALSE(timer.isActive());
    timer.start(0.01, [] {});
    EXPECT_TRUE(timer.isActive());
    timer.stop();
}
