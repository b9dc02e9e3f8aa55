/*
 * Checks the short-lived effects: a caption pill, ripple rings and a drifting letter. Each adds
 * its own layers to a target layer, animates them and takes them out again, so the tests follow
 * one virtual timeline from the first frame to an empty target. Layer references taken from the
 * target are valid until the effect removes that layer, and after that the tests look at the
 * target alone.
 */
#include "platform/LayerClock.h"
#include "platform/RunLoop.h"
#include "stage/Effects.h"
#include "stage/Sprites.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

double now() {
    return LayerClock::shared().time();
}

double shown(const Layer& layer, const QString& key) {
    return std::get<double>(layer.presentationValue(key, now()));
}

}  // namespace

TEST(Effects, PillWrapsTheMeasuredText) {
    struct Row {
        QSizeF measured;
        QSizeF size;
        double radius;
    } rows[] = {
        {{100.3, 15.5}, {125, 26}, 12.75},
        {{100, 16}, {124, 26}, 13},
        {{0, 0}, {24, 10}, 5},
    };
    // The size is the text plus 24 by 10, rounded up, and the radius is half the height before
    // rounding: 15.5 + 10 = 25.5 gives a height of 26 but a radius of 12.75.
    for (const Row& r : rows) {
        const Effects::Pill pill = Effects::pill(r.measured);
        EXPECT_EQ(pill.size, r.size) << r.measured.width();
        EXPECT_DOUBLE_EQ(pill.cornerRadius, r.radius) << r.measured.width();
    }
}

TEST(Effects, CaptionRisesStaysAndFades) {
    // Must exist before the effect starts, so that its animations and its removal both run on
    // virtual time.
    VirtualTime vt;
    LayerPtr target = Layer::make();
    const QString text = "Gönderildi 💕";
    Effects::caption(text, QPointF(100, 40), *target, 2);
    ASSERT_EQ(target->sublayers().size(), 1u);
    const Layer& pill = *target->sublayers().front();
    // The pill takes its size from the same measure and pill functions, so the check holds
    // whatever font is in use.
    EXPECT_EQ(pill.bounds().size(), Effects::pill(Effects::measure(text)).size);
    ASSERT_EQ(pill.sublayers().size(), 1u);
    EXPECT_EQ(pill.sublayers().front()->string(), text);
    EXPECT_DOUBLE_EQ(shown(pill, "opacity"), 0);

    // By 1.3 s the rise from y = 40 to 54 is over and the fade, which starts at 1.4 s, has not
    // begun.
    RunLoop::advance(1.3);
    EXPECT_DOUBLE_EQ(shown(pill, "opacity"), 1);
    EXPECT_NEAR(pill.presentation(now()).position.y(), 54, 0.1) << "risen 14 pt";
    RunLoop::advance(0.3);  // 1.6 s: fading since 1.4 s
    EXPECT_LT(shown(pill, "opacity"), 1);
    EXPECT_GT(shown(pill, "opacity"), 0);
    // 1.3 + 0.3 + 0.31 = 1.91 s, just past the removal.
    RunLoop::advance(0.31);
    EXPECT_TRUE(target->sublayers().empty()) << "removed after 1.9 s";
}

TEST(Effects, RippleRingsGrowWithTheCharacterAndAreRemoved) {
    VirtualTime vt;
    LayerPtr target = Layer::make();
    Effects::ripple(QPointF(50, 50), *target, 1);
    ASSERT_EQ(target->sublayers().size(), 2u);
    const Layer& first = *target->sublayers()[0];
    const Layer& second = *target->sublayers()[1];
    // The rings scale with the sprite factor, so the expected radius is derived from it and not
    // written as a number.
    const double r = 16 * Sprites::k();
    EXPECT_NEAR(first.path().boundingRect().width(), 2 * r, 1e-9);
    EXPECT_DOUBLE_EQ(first.lineWidth(), 3);
    EXPECT_DOUBLE_EQ(second.lineWidth(), 2);
    EXPECT_DOUBLE_EQ(shown(second, "opacity"), 0) << "invisible until its 0.09 s delay";

    // The first ring has practically reached its final scale at 0.59 s but stays in the target
    // until 0.75 s. The second runs 0.09 s behind it, hence its removal at 0.84 s.
    RunLoop::advance(0.59);
    EXPECT_NEAR(shown(first, "transform.scale"), 2.5, 0.01) << "a radius of 2.5 r";
    EXPECT_GT(shown(second, "opacity"), 0);
    RunLoop::advance(0.17);  // 0.76 s
    ASSERT_EQ(target->sublayers().size(), 1u) << "the first ring goes at 0.75 s";
    RunLoop::advance(0.09);  // 0.85 s
    EXPECT_TRUE(target->sublayers().empty()) << "the second at 0.84 s";
}

TEST(Effects, FloatingZDriftsUpLeftAndGoes) {
    VirtualTime vt;
    LayerPtr target = Layer::make();
    Effects::floatZ(QPointF(100, 100), *target, 20, 1);
    ASSERT_EQ(target->sublayers().size(), 1u);
    const Layer& z = *target->sublayers().front();
    EXPECT_EQ(z.string(), "z");
    EXPECT_EQ(z.bounds(), QRectF(0, 0, 26, 30));
    RunLoop::advance(0.9);
    EXPECT_NEAR(shown(z, "opacity"), 1, 1e-9) << "visible in the middle";
    // 0.9 + 0.89 = 1.79 s, close to the end of the drift: 18 to the left and 60 up from (100,
    // 100).
    RunLoop::advance(0.89);
    const QPointF seen = z.presentation(now()).position;
    EXPECT_NEAR(seen.x(), 82, 0.1);
    EXPECT_NEAR(seen.y(), 160, 0.1);
    // The layer was still there at 1.79 s, so the removal falls between that and 1.91 s.
    RunLoop::advance(0.12);  // 1.91 s
    EXPECT_TRUE(target->sublayers().empty());
}
