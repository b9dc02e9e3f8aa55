#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Runs the application until it exits, as the program does: its run loop
// sees it quit once exec() returns.
void runUntilExit() {
    wait(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// Waits again as it is destroyed, as a window that slides out on its way does.
struct WaitsAsItGoes {
    std::shared_ptr<int> next = std::make_shared<int>(3);
    ~WaitsAsItGoes() {
        wait(1, [next = next] {});
    }
};

}  // namespace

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

// What a pending wait holds (windows, layers, a coroutine) goes when the
// program quits or the virtual clock ends, never after QApplication; a block
// that waits again as it goes is released too.
TEST(RunLoop, PendingWaitsReleaseWhatTheyHoldUnrunWhenTheLoopEnds) {
    for (const bool quits : {true, false}) {
        std::weak_ptr<int> held, heldLater, heldNext;
        bool ran = false;
        {
            std::optional<VirtualTime> vt;
            if (!quits) vt.emplace();
            {
                auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
                auto goes = std::make_shared<WaitsAsItGoes>();
                held = a;
                heldLater = b;
                heldNext = goes->next;
                wait(60, [a, &ran] { ran = true; });
                wait(0.5, [goes, &ran] { ran = true; });
                wait(3600, [b, &ran] { ran = true; });
            }
            EXPECT_FALSE(held.expired());
            if (quits) runUntilExit();
        }
        EXPECT_FALSE(ran) << quits;
        EXPECT_TRUE(held.expired()) << quits;
        EXPECT_TRUE(heldLater.expired()) << quits;
        EXPECT_TRUE(heldNext.expired()) << quits;
    }
}
