/*
 * Runs the heart scene under virtual time and checks where the heart lands, how long the scene
 * lasts and what a catch leaves behind. The first test calls the static target function alone. The
 * second plays the whole scene once per row, clicking the catcher window at a chosen moment and
 * offset, then compares the windows, sounds, completion and stored counter that SceneRun and
 * StampBook report.
 */
#include "SceneRun.h"
#include "notes/StampBook.h"
#include "stage/HeartScene.h"
#include "stage/Sprites.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <optional>

TEST(HeartScene, TheHeartLandsBesideThePointerKeptInsideTheScreen) {
    struct Row {
        const char* name;
        QPointF cursor;
        QRectF frame;
        double floor;
        QPointF target;
    };
    // The pointer is moved by (28, 24), then held 40 from the left, right and lower edges and 60
    // from the upper one, with floor raising the lower limit. The result is relative to the
    // frame's origin: (1500, 100) becomes (1528, 124), and taking off (1440, -124) leaves (88,
    // 248).
    const Row rows[] = {
        {"pointer in the middle", {700, 400}, {0, 0, 1440, 900}, 0, {728, 424}},
        {"pointer at the bottom left", {0, 0}, {0, 0, 1440, 900}, 0, {40, 40}},
        {"pointer at the top right", {1439, 899}, {0, 0, 1440, 900}, 0, {1400, 840}},
        {"above a bottom panel", {10, 10}, {0, 0, 1440, 900}, 48, {40, 88}},
        {"on a second screen", {1500, 100}, {1440, -124, 1280, 1024}, 0, {88, 248}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HeartScene::target(row.cursor, row.frame, row.floor), row.target) << row.name;
}

TEST(HeartScene, ACaughtHeartBurstsCountsOnceAndEndsTwoSecondsLaterAMissedOneDrops) {
    struct Row {
        const char* name;
        std::optional<double> clickAt;
        double fromCentre;  // in heart sizes
        bool caught;
        double catcherGone;
        double end;
        QStringList sounds;
    };
    // A catch ends the scene 2 s after the click, so 6.44 gives 8.44. Otherwise the catcher goes
    // at 6.45 and the overlay 1 s later.
    const Row rows[] = {
        {"not clicked", std::nullopt, 0, false, 6.45, 7.45, {"Blow"}},
        {"caught at 3 s", 3.0, 0, true, 3.0, 5.0, {"Blow", "Pop"}},
        {"caught at the rim", 3.0, 0.55, true, 3.0, 5.0, {"Blow", "Pop"}},
        {"clicked beside the heart", 3.0, 0.7, false, 6.45, 7.45, {"Blow"}},
        {"caught just before the drop", 6.44, 0, true, 6.44, 8.44, {"Blow", "Pop"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualTime vt;
        FakeDesktop desk({laptop()});
        Screens::setFakeCursor(QPointF(1000, 500));
        // The counter is shared and grows from row to row, so the check below is against this
        // starting value.
        const int hearts = StampBook::shared().counter("hearts");

        SceneRun run(std::make_shared<HeartScene>());
        auto& scene = run.scene<HeartScene>();
        run.runUntil(2);
        ASSERT_TRUE(scene.catcher());
        const double size = HeartScene::heartSize();
        // The catcher is a square of 1.6 heart sizes. A click 0.7 sizes from the centre is still
        // inside its half side of 0.8, so that row shows that being in the window is not enough to
        // catch the heart.
        const double g = 1.6 * size;
        EXPECT_TRUE(scene.catcher()->isClickable());
        EXPECT_EQ(scene.catcher()->frame(), QRectF(1028 - g / 2, 524 - g / 2, g, g));
        // The flying heart made way for the catcher's.
        int overlayHearts = 0;
        for (const LayerPtr& l : scene.overlay()->root()->sublayers())
            overlayHearts += l->kind() == LayerKind::Shape;
        EXPECT_EQ(overlayHearts, 0);

        if (row.clickAt) {
            run.runUntil(*row.clickAt);
            ASSERT_TRUE(scene.catcher());
            click(scene.catcher()->stageView(), QPointF(g / 2 + row.fromCentre * size, g / 2));
        }
        if (row.caught) {
            // The burst's big heart and twelve small ones, and the caption 48 pt above.
            int shapes = 0;
            // The caption is recognised as the sublayer with a valid background colour.
            const Layer* pill = nullptr;
            for (const LayerPtr& l : scene.overlay()->root()->sublayers()) {
                shapes += l->kind() == LayerKind::Shape;
                if (l->backgroundColor().isValid()) pill = l.get();
            }
            EXPECT_EQ(shapes, 13);
            ASSERT_TRUE(pill);
            EXPECT_EQ(pill->sublayers().front()->string(), "Yakaladın! Ona bir parıltı gitti ✨");
            EXPECT_EQ(pill->position(), QPointF(1028, 524 + 48 + 14));
        }
        // Twelve seconds lies past the latest end in the table, 8.44.
        run.runUntil(12);
        EXPECT_EQ(scene.caught(), row.caught);
        run.release();
        run.runUntil(13);

        EXPECT_EQ(StampBook::shared().counter("hearts"), hearts + (row.caught ? 1 : 0));
        ASSERT_EQ(run.windows.size(), 2);
        EXPECT_NEAR(run.windows[1].goneAt, row.catcherGone, 0.015) << "the catcher";
        EXPECT_NEAR(run.windows[0].goneAt, row.end, 0.015) << "the overlay";
        EXPECT_EQ(run.completions, 1);
        EXPECT_NEAR(run.completedAt, row.end, 0.015);
        EXPECT_EQ(run.soundNames(), row.sounds);
        if (row.caught) {
            EXPECT_FLOAT_EQ(run.sounds.last().volume, 0.6f);
        }
    }
}
