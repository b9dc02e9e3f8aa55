/*
 * Checks how the minutes a partner sends become an arrival time, and how the announcement then
 * plays on screen. The first test feeds raw values to the static clamp and to the constructor. The
 * second runs a whole scene on virtual time, from its window, sound and signal to the trip bar
 * that takes over on completion. That bar is shared, so the test stops it before it ends.
 */
#include "moments/JourneyBar.h"
#include "moments/JourneyScene.h"
#include "notes/TimeLabel.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "stage/Geo.h"
#include "stage/SceneRun.h"
#include "stage/Sprites.h"
#include "stage/Toast.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

TEST(JourneyScene, ThePartnersMinutesAreClampedOnReceipt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        std::optional<double> minutes;
        // Finite values are held to 0..1440. An absent or non-finite one becomes 30, so plain
        // infinity gives 30 and not the upper limit.
        double taken;
    } rows[] = {
        {"absent: half an hour", std::nullopt, 30},
        {"ordinary", 25, 25},
        {"a fraction", 0.5, 0.5},
        {"negative", -10, 0},
        {"more than a day", 100000, 1440},
        {"huge", 1e300, 1440},
        {"not a number", nan, 30},
        {"infinite", inf, 30},
        {"minus infinity", -inf, 30},
    };
    for (const Row& r : rows) {
        EXPECT_DOUBLE_EQ(JourneyScene::receivedMinutes(r.minutes), r.taken) << r.name;
    }
    // Even unclamped, a scene never computes an arrival out of range.
    VirtualTime time;
    const QDateTime now = RunLoop::now();
    // 1e300 is cut to one day, 1440 * 60 = 86400 s. NaN yields now itself here, unlike
    // receivedMinutes, which turns it into 30.
    EXPECT_EQ(JourneyScene(1e300, "").eta(), now.addSecs(1440 * 60));
    EXPECT_EQ(JourneyScene(nan, "").eta(), now);
}

TEST(JourneyScene, RisesWavesAnnouncesTheArrivalAndHandsOverToTheTripBar) {
    VirtualTime time;
    const QDateTime start = RunLoop::now();
    // Attached before the scene runs, because a spy counts only signals emitted after it was made.
    QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
    auto scene = std::make_shared<JourneyScene>(25, "markete uğruyorum");
    EXPECT_EQ(scene->eta(), start.addSecs(25 * 60));
    const QString clock = TimeLabel::clock(scene->eta());
    EXPECT_EQ(scene->announcement(), "Çıktım! 🏠 " + clock + "'de evde · markete uğruyorum");
    EXPECT_EQ(JourneyScene(25, "").announcement(), "Çıktım! 🏠 " + clock + "'de evde");

    SceneRun run(scene);
    ASSERT_EQ(run.windows.size(), 1);
    const Screen screen = Geo::primary();
    const double k = Sprites::k();
    EXPECT_EQ(run.windows[0].frame, QRectF(screen.visibleFrame.x(), Geo::bottomEdge(screen),
                                           240 * k, 40 * k + Sprites::size(Pose::wave).height()));
    EXPECT_FALSE(run.windows[0].clickable);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(run.soundNames(), QStringList{"Pop"});

    run.runUntil(0.6);
    ASSERT_NE(Toast::current(), nullptr);
    EXPECT_FALSE(JourneyBar::shared().isActive());

    run.runUntil(3.05);
    EXPECT_EQ(run.completions, 1);
    // The run goes slightly past 3 s, to 3.05, so the completion can be placed within 0.011 s.
    EXPECT_NEAR(run.completedAt, 3.0, 0.011);
    EXPECT_TRUE(run.upAtCompletion.size() == 1);  // only the trip bar stays
    EXPECT_TRUE(JourneyBar::shared().isActive());
    EXPECT_EQ(JourneyBar::shared().label()->string(), "🏃 Yolda · " + clock + "'de evde · 25 dk");
    JourneyBar::shared().stop();
}
