/*
 * Checks where WindowSitScene places its character and how the scene then plays out. The first
 * test asks only for the seat, over a table of front windows on two fake screens; the second runs
 * the whole scene in virtual time and samples the holder layer while the figure sits, stands and
 * hops off. Windows are given in Qt coordinates, with y growing downward, but seats and frames are
 * expected with y growing upward.
 */
#include "SceneRun.h"
#include "stage/Puppet.h"
#include "stage/Sprites.h"
#include "stage/WindowSitScene.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Another application's front window at Qt's top-left coordinates.
WindowListing frontWindow(QRectF qtBounds) {
    WindowEntry w;
    w.layer = 0;
    w.ownerPid = 4242;
    w.bounds = qtBounds;
    return {{w}, 4242};
}

// A 1920 x 1080 screen to the right of the laptop, bottoms aligned.
Screen external() {
    return makeScreen({1440, 0, 1920, 1080}, {1440, 0, 1920, 1080}, "external");
}

}  // namespace

TEST(WindowSitScene, SitsOnTheFrontWindowWhenThereIsRoomAboveItElseOnTheBottomEdge) {
    struct Row {
        const char* name;
        std::optional<QRectF> window;  // Qt coordinates
        // Expected seats lie 130 pt left of the window's right edge, at 900 minus its Qt top: for
        // (100, 300, 800, 500) that is 100 + 800 - 130 = 770 and 900 - 300 = 600. A top at 90
        // leaves less than the 116 pt the character needs, so the seat falls back to the bottom
        // edge.
        QPointF seat;
        bool onWindow;
    };
    // The laptop's Qt origin is its top-left; the sitting character is 0.8 x 145 = 116 pt tall.
    const Row rows[] = {
        {"no front window", std::nullopt, {470, 0}, false},
        {"a window with room above", QRectF(100, 300, 800, 500), {770, 600}, true},
        {"a window 300 pt wide", QRectF(100, 300, 300, 500), {270, 600}, true},
        {"a window too near the top panel", QRectF(100, 90, 800, 500), {470, 0}, false},
        {"a window on the other screen", QRectF(1600, 100, 800, 600), {2270, 800}, true},
        {"a window reaching from the laptop without room there",
         QRectF(1200, -150, 800, 500),
         {470, 0},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeDesktop desk({laptop(), external()});
        Screens::setFakeCursor(QPointF(1000, 500));
        WindowList::setFake(row.window ? std::optional<WindowListing>(frontWindow(*row.window))
                                       : std::optional<WindowListing>());
        const auto seat = WindowSitScene::seat(Sprites::size(Pose::sit).height());
        EXPECT_EQ(seat.point, row.seat);
        EXPECT_EQ(seat.onWindow, row.onWindow);
    }
}

TEST(WindowSitScene, TheSeatLiesOnTheWindowEdgeThenItStandsWavesAndHopsAway) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    Screens::setFakeCursor(QPointF(1000, 500));
    WindowList::setFake(std::optional<WindowListing>(frontWindow(QRectF(100, 300, 800, 500))));
    const double k = Sprites::k();
    SceneRun run(std::make_shared<WindowSitScene>());
    auto& scene = run.scene<WindowSitScene>();
    ASSERT_EQ(run.windows.size(), 1);
    // The seat (770, 600) lies 110k from the left and 160k from the bottom of the scene's window,
    // which leaves space around the figure for its later moves.
    EXPECT_EQ(run.windows[0].frame, QRectF(770 - 110 * k, 600 - 160 * k, 320 * k, 400 * k));
    EXPECT_EQ(run.windows[0].level, WindowLevel::floating);
    const Layer& holder = *scene.puppet()->holder();
    EXPECT_EQ(seen<double>(holder, "opacity"), 0) << "fades in";

    // Seated: the figure's seat row (8 rows above the sprite's bottom) on the window's top.
    run.runUntil(2.5);
    // The sitting sprite is 330 rows high, so 8 rows are 8 / 330 of its height, about 2.8 pt when
    // it is 116 pt tall.
    const double sh = scene.puppet()->size().height();
    EXPECT_NEAR(run.windows[0].frame.y() + seen<QPointF>(holder, "position").y() + 8.0 / 330 * sh,
                600, 0.3);
    EXPECT_DOUBLE_EQ(seen<double>(holder, "opacity"), 1);

    run.runUntil(3.3);
    EXPECT_EQ(scene.puppet()->pose(), Pose::wave);
    const QPointF standing = seen<QPointF>(holder, "position");
    // The height is read again because the pose has changed: the feet are 8 rows up in a sprite of
    // 400 rows, not 330.
    const double feet = 8.0 / 400 * scene.puppet()->size().height();
    EXPECT_EQ(standing, QPointF(110 * k, 160 * k - feet)) << "stands up at once, feet on the edge";

    // The hop rises first, then falls past the edge, turning and fading.
    run.runUntil(4.95);
    QPointF p = seen<QPointF>(holder, "position");
    EXPECT_GT(p.x(), standing.x());
    EXPECT_GT(p.y(), standing.y());
    run.runUntil(5.44);
    p = seen<QPointF>(holder, "position");
    EXPECT_NEAR(p.x(), standing.x() + 150 * k, 10 * k);
    EXPECT_LT(p.y(), standing.y() - 150 * k);
    EXPECT_LT(seen<double>(holder, "opacity"), 0.1);
    EXPECT_LT(seen<double>(holder, "transform.rotation.z"), -0.4);

    // Runs past the expected end at 5.5 so that a second completion would be counted too.
    run.runUntil(6);
    EXPECT_NEAR(run.completedAt, 5.5, 0.015);
    EXPECT_EQ(run.completions, 1);
}
