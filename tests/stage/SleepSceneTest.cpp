/*
 * Plays the sleep scene on a virtual clock in 0.05 s steps and checks each z as it appears, the
 * puppet's endless breathing, and the closing fade, with the puppet still opaque at 3.39 s and
 * nearly gone at 3.95 s. The small steps matter, because a z is judged by the moment it first
 * turns up among the root's sublayers.
 */
#include "SceneRun.h"
#include "stage/Anim.h"
#include "stage/Puppet.h"
#include "stage/SleepScene.h"
#include "stage/Sprites.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(SleepScene, ThreeGrowingZsRiseAboveTheHeadWhileItBreathesThenItFadesOut) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    const double k = Sprites::k();
    SceneRun run(std::make_shared<SleepScene>());
    auto& scene = run.scene<SleepScene>();
    const Layer& root = *scene.window()->root();
    const QSizeF size = scene.puppet()->size();
    const QPointF z(160 * k - 0.2 * size.width(), 2 + 0.85 * size.height());

    const QList<double> times{0.9, 1.6, 2.3};
    QList<double> sizes;
    QSet<const Layer*> known;
    for (double t = 0.0; t < 3; t += 0.05) {
        run.runUntil(t);
        for (const LayerPtr& l : root.sublayers()) {
            if (l->kind() != LayerKind::Text || known.contains(l.get())) continue;
            known << l.get();
            sizes << l->fontSize();
            // The loop can notice a z up to one 0.05 s step late, hence 0.051. A fourth z would
            // get 0.0 from value() and fail here.
            EXPECT_NEAR(run.elapsed(), times.value(sizes.size() - 1), 0.051);
            EXPECT_EQ(l->string(), "z");
            ASSERT_TRUE(l->animation("position"));
            EXPECT_EQ(std::get<QPointF>(l->animation("position")->from), z)
                << "from above the head";
        }
    }
    EXPECT_EQ(sizes, (QList<double>{12 * k, 15 * k, 18 * k}));
    EXPECT_TRUE(scene.puppet()->sprite()->animation("squash")) << "breathing";
    EXPECT_EQ(scene.puppet()->sprite()->animation("squash")->repeatCount, AnimationForever);

    run.runUntil(3.39);
    EXPECT_DOUBLE_EQ(seen<double>(*scene.puppet()->holder(), "opacity"), 1);
    run.runUntil(3.95);
    EXPECT_LT(seen<double>(*scene.puppet()->holder(), "opacity"), 0.05);
}
