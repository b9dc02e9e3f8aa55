/*
 * Plays the notch scene from start to completion on two screens, one with a drawn notch and one
 * with a camera notch, and checks the layers at chosen moments. The window's size and layer tree
 * are checked first, since the later positions are in window coordinates. After that the run moves
 * forward in virtual time, and the positions read are the ones seen at that moment, in the middle
 * of an animation or at rest.
 */
#include "SceneRun.h"
#include "stage/NotchScene.h"
#include "stage/Puppet.h"
#include "stage/Sprites.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// A 1512 x 982 screen with a 140 x 32 camera notch in the middle of its top.
Screen notched() {
    // The areas beside the notch end at 686 and begin again at 826, which leaves the 140 pt; 686 +
    // 140 + 686 = 1512.
    Screen s = makeScreen({0, 0, 1512, 982}, {0, 0, 1512, 950});
    s.safeAreaTop = 32;
    s.auxiliaryTopLeft = QRectF(0, 950, 686, 32);
    s.auxiliaryTopRight = QRectF(826, 950, 686, 32);
    return s;
}

}  // namespace

TEST(NotchScene, TheLipComesOutTheCharacterHangsUnderItAndBothGoBack) {
    struct Row {
        const char* name;
        Screen screen;
        QRectF notch;    // global
        bool realNotch;  // closed, the lip hides behind it; else above the window
    };
    const Row rows[] = {
        {"drawn notch", laptop(), {635, 876, 170, 24}, false},
        {"camera notch", notched(), {686, 950, 140, 32}, true},
    };
    const double k = Sprites::k();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualTime vt;
        FakeDesktop desk({row.screen});
        SceneRun run(std::make_shared<NotchScene>());
        auto& scene = run.scene<NotchScene>();
        const QRectF frame = scene.window()->frame();
        // The height serves as the top edge because both screens start at y 0.
        const double top = row.screen.frame.height();
        EXPECT_EQ(frame, QRectF(row.notch.center().x() - 160 * k, top - 300 * k, 320 * k, 300 * k));

        const auto& layers = scene.window()->root()->sublayers();
        // Stops the test here if the tree differs, because the next lines index both layers.
        ASSERT_EQ(layers.size(), 2u);
        const Layer& clip = *layers[0];
        const Layer& lip = *layers[1];
        // The lip's lower edge when it is out, in window coordinates with y upward: 300k - 31 for
        // the drawn notch and 300k - 39 for the camera notch. The clip ends at this height, so
        // what is above it does not show.
        const double c = 300 * k - row.notch.height() - 7;
        EXPECT_EQ(clip.frame(), QRectF(0, 0, 320 * k, c))
            << "the character shows below the lip only";
        EXPECT_TRUE(clip.masksToBounds());
        EXPECT_EQ(lip.bounds().size(), QSizeF(row.notch.width(), row.notch.height() + 7));
        const double x = row.notch.x() - frame.x();
        // Behind a camera notch the lip rises by just the 7 pt that stick out below it. A drawn
        // notch hides nothing, so there the lip waits 2 pt above the window's top edge.
        const QPointF closed(x, row.realNotch ? 300 * k - row.notch.height() : 300 * k + 2);
        EXPECT_EQ(seen<QPointF>(lip, "position"), closed);

        const Layer& holder = *scene.puppet()->holder();
        const double sh = scene.puppet()->size().height();
        EXPECT_EQ(holder.anchorPoint(), QPointF(0.5, 1)) << "hangs by its top";
        run.runUntil(0.29);
        // The holder is placed by its top, so its lower edge is sh further down, at c + 4: 4 pt
        // above the clip, with nothing showing.
        EXPECT_EQ(seen<QPointF>(holder, "position"), QPointF(160 * k, c + sh + 4)) << "hidden";
        run.runUntil(1.0);
        EXPECT_NEAR(seen<QPointF>(lip, "position").y(), c, 0.5) << "the lip is out";
        run.runUntil(2.15);
        EXPECT_NEAR(seen<QPointF>(holder, "position").y(), c + 12 * k, 0.5)
            << "hangs with its top 12k under the lip";
        run.runUntil(2.34);
        // A smaller y is lower: the character sinks 9k from its hanging place before it climbs.
        EXPECT_NEAR(seen<QPointF>(holder, "position").y(), c + 3 * k, 0.5) << "the dip";
        run.runUntil(3.05);
        EXPECT_EQ(seen<QPointF>(holder, "position"), QPointF(160 * k, c + sh + 4))
            << "climbed back";
        EXPECT_EQ(seen<QPointF>(lip, "position"), closed);
        run.runUntil(3.2);
        EXPECT_EQ(run.completions, 1);
    }
}
