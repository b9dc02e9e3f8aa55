#include "devtools/Debug.h"
#include "moments/MomentKinds.h"
#include "platform/RunLoop.h"
#include "stage/SceneDirector.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What the director did, as "name@seconds" lines on virtual time.
struct Timeline {
    double t0 = RunLoop::uptime();
    QStringList events;
    void note(const QString& what) {
        events << QString("%1@%2").arg(what).arg(RunLoop::uptime() - t0, 0, 'f', 2);
    }
};

// A scene that lasts a fixed time and records its start and end.
class TimedScene : public StageScene {
  public:
    TimedScene(Timeline& log, QString name, double seconds)
        : log_(log), name_(std::move(name)), seconds_(seconds) {}
    void play(std::function<void()> done) override {
        log_.note(name_ + " start");
        wait(seconds_, [this, done] {
            log_.note(name_ + " end");
            done();
        });
    }

  private:
    Timeline& log_;
    QString name_;
    double seconds_;
};

// A scene that waits for the user for 10 s, or half a second once hurried.
class WaitingScene : public StageScene, public std::enable_shared_from_this<WaitingScene> {
  public:
    WaitingScene(Timeline& log, QString name) : log_(log), name_(std::move(name)) {}
    void play(std::function<void()> done) override {
        log_.note(name_ + " start");
        done_ = std::move(done);
        endAfter(10);
    }
    void hurry() override {
        log_.note(name_ + " hurried");
        endAfter(0.5);
    }

  private:
    void endAfter(double seconds) {
        wait(seconds, [self = weak_from_this()] {
            auto s = self.lock();
            if (!s || !s->done_) return;
            s->log_.note(s->name_ + " end");
            std::exchange(s->done_, nullptr)();
        });
    }
    Timeline& log_;
    QString name_;
    std::function<void()> done_;
};

SceneDirector::Factory scene(Timeline& log, const QString& name, double seconds = 1) {
    return [&log, name, seconds] { return std::make_shared<TimedScene>(log, name, seconds); };
}

}  // namespace

TEST(SceneDirector, FirstRequestWaitsItsDelayLaterOnesTheGapAfterTheLastEnd) {
    VirtualTime vt;
    Timeline log;
    SceneDirector director;
    director.enqueue(0.5, "a", scene(log, "a", 2));
    director.enqueue(5, "b", scene(log, "b", 1));  // busy: its delay plays no part
    RunLoop::advance(0.2);
    director.enqueue(0, "c", scene(log, "c", 1));  // arrives during the first delay: waits
    RunLoop::advance(20);
    EXPECT_EQ(log.events, (QStringList{"a start@0.50", "a end@2.50", "b start@3.40", "b end@4.40",
                                       "c start@5.30", "c end@6.30"}));
    EXPECT_FALSE(director.busy());

    // Idle again: a new request waits its own delay.
    log.t0 = RunLoop::uptime();
    log.events.clear();
    director.enqueue(1.5, "d", scene(log, "d", 1));
    RunLoop::advance(5);
    EXPECT_EQ(log.events, (QStringList{"d start@1.50", "d end@2.50"}));
}

TEST(SceneDirector, OnlyWaitingRequestsAreDeduplicated) {
    VirtualTime vt;
    Timeline log;
    SceneDirector director;
    director.enqueue(0, "notch", scene(log, "notch", 1));
    RunLoop::advance(0.1);
    ASSERT_TRUE(director.current());

    // The playing notch scene does not count: a second one is queued.
    director.enqueue(0, "notch", scene(log, "notch2", 1));
    // Three hearts: one waits, two are dropped.
    for (int i = 0; i < 3; ++i)
        director.enqueue(0, "heart", scene(log, QString("heart%1").arg(i), 1));
    // Requests without a key are never dropped.
    director.enqueue(0, std::nullopt, scene(log, "free1", 1));
    director.enqueue(0, std::nullopt, scene(log, "free2", 1));
    EXPECT_EQ(director.waiting(), 4);

    RunLoop::advance(20);
    EXPECT_EQ(log.events, (QStringList{"notch start@0.00", "notch end@1.00", "notch2 start@1.90",
                                       "notch2 end@2.90", "heart0 start@3.80", "heart0 end@4.80",
                                       "free1 start@5.70", "free1 end@6.70", "free2 start@7.60",
                                       "free2 end@8.60"}));
}

TEST(SceneDirector, PlayAllQueuesTheSevenDemoKindsWithoutKeys) {
    VirtualTime vt;
    SceneDirector director;
    director.playAll(MomentKinds::demo(), 1);
    EXPECT_TRUE(director.busy());
    EXPECT_EQ(director.waiting(), 6) << "the first is taken, waiting for its delay";
    director.playAll(MomentKinds::demo(), 1);
    EXPECT_EQ(director.waiting(), 13) << "no keys: a second run queues seven more";
}

TEST(SceneDirector, PrintsEachSceneStartOnlyWithASnapshotFolder) {
    VirtualTime vt;
    Timeline log;
    SceneDirector director;

    testing::internal::CaptureStdout();
    director.enqueue(0, "a", scene(log, "a", 1));
    RunLoop::advance(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    Debug::snapshotDir() = "/tmp";
    testing::internal::CaptureStdout();
    director.enqueue(0, "a", scene(log, "a", 1));
    RunLoop::advance(2);
    Debug::snapshotDir().clear();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "scene start: TimedScene\n");
}

TEST(SceneDirector, ABurstOfArrivalsNeverHoldsANewerOneBehindOldScenes) {
    VirtualTime vt;
    Timeline log;
    SceneDirector director;
    auto arrival = [&](const QString& name, double age = 0) {
        director.enqueue(
            0, std::nullopt, [&log, name] { return std::make_shared<WaitingScene>(log, name); },
            SceneDirector::Arrival{.keep = [&log, name] { log.note(name + " kept"); }, .age = age});
    };
    // A catch-up: four at once. The first is hurried once seen; those
    // behind it have waited too long by then and are kept without their
    // scenes, but for the last of them, which plays.
    for (const char* name : {"a", "b", "c", "d"}) arrival(name);
    RunLoop::advance(7.5);
    // Sent now, during the last one: it plays a second and a half later.
    arrival("e");
    RunLoop::advance(30);
    EXPECT_EQ(log.events,
              (QStringList{"a start@0.00", "a hurried@2.00", "a end@2.50", "b kept@2.50",
                           "c kept@2.50", "d start@3.40", "d hurried@7.50", "d end@8.00",
                           "e start@8.90", "e end@18.90"}));

    // One sent during a scene that has not been seen long enough yet waits
    // only for that.
    log.t0 = RunLoop::uptime();
    log.events.clear();
    arrival("f");
    RunLoop::advance(1);
    arrival("g");
    RunLoop::advance(20);
    EXPECT_EQ(log.events, (QStringList{"f start@0.00", "f hurried@2.00", "f end@2.50",
                                       "g start@3.40", "g end@13.40"}));

    // Behind a scene that cannot be hurried, only the newest plays: what
    // came before it is kept, however short its wait.
    log.t0 = RunLoop::uptime();
    log.events.clear();
    director.enqueue(0, std::nullopt, scene(log, "long", 4));
    RunLoop::advance(2.5);
    arrival("h");
    RunLoop::advance(1);
    arrival("i");
    RunLoop::advance(20);
    EXPECT_EQ(log.events, (QStringList{"long start@0.00", "long end@4.00", "h kept@4.00",
                                       "i start@4.90", "i end@14.90"}));

    // A catch-up of moments sent a minute apart: the first plays as the
    // stage is free, then the newest; those between are kept.
    log.t0 = RunLoop::uptime();
    log.events.clear();
    for (int i = 0; i < 4; ++i) arrival(QString("old%1").arg(i), 180 - 60 * i);
    RunLoop::advance(30);
    EXPECT_EQ(log.events, (QStringList{"old0 start@0.00", "old0 hurried@2.00", "old0 end@2.50",
                                       "old1 kept@2.50", "old2 kept@2.50", "old3 start@3.40",
                                       "old3 end@13.40"}));
}

TEST(SceneDirector, RequestsWithoutAKeeperAlwaysPlayAndALateMomentCarryingNothingIsDropped) {
    VirtualTime vt;
    Timeline log;
    SceneDirector director;
    director.enqueue(0, std::nullopt, [&log] { return std::make_shared<WaitingScene>(log, "a"); });
    for (const char* name : {"b", "c"}) director.enqueue(0, std::nullopt, scene(log, name, 1));
    // A moment that carries nothing and comes too late is dropped.
    director.enqueue(0, "heart", scene(log, "heart", 1), SceneDirector::Arrival{});
    director.enqueue(0, "peek", scene(log, "peek", 1), SceneDirector::Arrival{});
    RunLoop::advance(40);
    EXPECT_EQ(log.events, (QStringList{"a start@0.00", "a hurried@2.00", "a end@2.50",
                                       "b start@3.40", "b end@4.40", "c start@5.30", "c end@6.30",
                                       "peek start@7.20", "peek end@8.20"}));
}
