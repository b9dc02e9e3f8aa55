/*
 * Plays one WalkScene on a fake desktop under virtual time and samples its layers at chosen
 * moments: how many hearts exist, where the newest one starts and ends, and whether the scene
 * finishes once and lets its puppet go.
 */
#include "SceneRun.h"
#include "stage/Hearts.h"
#include "stage/Puppet.h"
#include "stage/Sprites.h"
#include "stage/WalkScene.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(WalkScene, FourLittleHeartsRiseFromAboveTheHeadAndAreRemoved) {
    VirtualTime vt;
    // A panel along the left: the corner is the visible frame's left.
    FakeDesktop desk({makeScreen({0, 0, 1440, 900}, {64, 0, 1376, 876})});
    Screens::setFakeCursor(QPointF(1000, 500));  // the walk ignores the pointer's screen
    const double k = Sprites::k();
    SceneRun run(std::make_shared<WalkScene>());
    auto& scene = run.scene<WalkScene>();
    EXPECT_EQ(run.windows[0].frame.topLeft(), QPointF(64, 0));
    const Layer& root = *scene.window()->root();
    const double sh = scene.puppet()->size().height();

    auto hearts = [&] {
        QList<const Layer*> list;
        for (const LayerPtr& l : root.sublayers())
            if (l->kind() == LayerKind::Shape) list << l.get();
        return list;
    };
    struct Probe {
        double at;
        int hearts;
    };
    // Each lives 1.6 s: 0.7-2.3, 1.2-2.8, 1.7-3.3, 2.2-3.8.
    for (const Probe& p : {Probe{0.69, 0}, Probe{0.75, 1}, Probe{1.75, 3}, Probe{2.25, 4},
                           Probe{2.85, 2}, Probe{3.35, 1}}) {
        run.runUntil(p.at);
        // The lifetimes give the counts: at 1.75 the hearts born at 0.7, 1.2 and 1.7 are all
        // present, while at 2.85 the first two are gone.
        EXPECT_EQ(hearts().size(), p.hearts) << p.at;
    }
    run.runUntil(0.75);
    run.runUntil(2.21);
    const Layer* newest = hearts().last();
    // The layer's own position already holds the end of the rise, so the start has to come from
    // the animation's from value. y grows upward here.
    const QPointF start = newest->animation("position")
                              ? std::get<QPointF>(newest->animation("position")->from)
                              : newest->position();
    EXPECT_NEAR(start.y(), 2 + 0.95 * sh, 0.01) << "from above the head";
    EXPECT_NEAR(newest->position().y(), start.y() + 70 * k, 0.01) << "rises 70k";
    EXPECT_EQ(newest->opacity(), 0) << "seen only through its keyframes";
    EXPECT_TRUE(Hearts::palette().contains(newest->fillColor()));
    run.runUntil(3.5);
    EXPECT_EQ(run.completions, 1);
    EXPECT_FALSE(scene.puppet()) << "the puppet is let go at the end";
}
