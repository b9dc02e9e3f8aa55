/*
 * Checks that animate sets a layer's model value to the target at once while the presentation
 * value, read at the clock's current time, travels there, and that keyframes leave the model
 * alone. Each test creates a VirtualTime first, takes a bare layer from plain(), and steps time
 * with RunLoop::advance where the result depends on it. What is on screen is read through
 * presentationValue or the stored LayerAnimation, and the model through the layer's own getters.
 * The last two tests cover the shared clock's ticking and the drawing of a half-finished fade.
 */
#include "platform/LayerClock.h"
#include "platform/LayerRenderer.h"
#include "stage/Anim.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Reads the shared clock afresh on each call, so a value taken after RunLoop::advance belongs to
// the new time.
double now() {
    return LayerClock::shared().time();
}

// Works for keys whose value is a double; std::get throws for another type, which is why positions
// are fetched as QPointF directly.
double presented(const Layer& layer, const QString& key) {
    return std::get<double>(layer.presentationValue(key, now()));
}

}  // namespace

TEST(Anim, InterruptedAnimateContinuesFromTheOnScreenValue) {
    VirtualTime vt;
    auto layer = plain();
    layer->setOpacity(0);
    animate(*layer, "opacity", 1.0, 1.0);
    EXPECT_DOUBLE_EQ(layer->opacity(), 1.0);  // the model is the target at once
    EXPECT_DOUBLE_EQ(presented(*layer, "opacity"), 0.0);

    RunLoop::advance(0.3);
    const double seen = presented(*layer, "opacity");
    // The bounds make sure the interruption falls well inside the fade. At either end, a restart
    // from the old model value could pass for a continuation.
    ASSERT_GT(seen, 0.05);
    ASSERT_LT(seen, 0.95);

    // The model already reads 1.0 here, so a start taken from the model would jump up from the
    // value seen on screen.
    animate(*layer, "opacity", 0.0, 1.0);
    EXPECT_EQ(layer->animationKeys(), QStringList{"opacity"});  // the first is gone
    EXPECT_NEAR(std::get<double>(layer->animation("opacity")->from), seen, 1e-9);
    EXPECT_NEAR(presented(*layer, "opacity"), seen, 1e-9);  // no jump
    RunLoop::advance(0.5);
    EXPECT_LT(presented(*layer, "opacity"), seen);
    // 0.5 + 0.6 = 1.1 s after the restart, which is past its 1.0 s duration, so the animation has
    // ended and removed itself.
    RunLoop::advance(0.6);
    EXPECT_DOUBLE_EQ(presented(*layer, "opacity"), 0.0);
    EXPECT_FALSE(layer->hasAnimations());
}

TEST(Anim, AnimateOnAFreshLayerStartsFromTheModelValue) {
    VirtualTime vt;
    auto layer = plain();
    layer->setPosition(QPointF(10, 20));
    move(*layer, QPointF(110, 20), 0.5);
    EXPECT_EQ(std::get<QPointF>(layer->animation("position")->from), QPointF(10, 20));
    // Half of the 0.5 s duration. The x midway between 10 and 110 is 60.
    RunLoop::advance(0.25);
    const QPointF mid = std::get<QPointF>(layer->presentationValue("position", now()));
    EXPECT_NEAR(mid.x(), 60, 1.0);  // ease-in-ease-out is symmetric about the middle
}

TEST(Anim, SpringLastsItsSettlingDurationWhateverDurationIsPassed) {
    VirtualTime vt;
    for (const Spring& spring : {Spring::bouncy, Spring::soft, Spring::snappy}) {
        // One duration is far shorter than the settling times and one far longer, so a spring that
        // used the passed value would fail on either side.
        for (double passed : {0.05, 0.3, 7.0}) {
            auto layer = plain();
            layer->setPosition(QPointF(0, 0));
            animate(*layer, "position", QPointF(0, 100), passed, Timing::Linear, spring);
            const LayerAnimation* a = layer->animation("position");
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->type, LayerAnimation::Type::Spring);
            EXPECT_DOUBLE_EQ(a->mass, 1.0);
            EXPECT_DOUBLE_EQ(a->stiffness, spring.stiffness);
            EXPECT_DOUBLE_EQ(a->damping, spring.damping);
            const double settle = a->settlingDuration();
            EXPECT_DOUBLE_EQ(a->duration, settle);

            // Springs overshoot, then settle within 0.1% of the distance.
            double peak = 0;
            // The target is y = 100, so a peak above 100 is the overshoot. The loop after it
            // allows 0.1, which is 0.1% of the distance, plus a little for rounding.
            for (double t = 0; t < settle; t += 0.01)
                peak = std::max(peak, std::get<QPointF>(a->valueAt(t)).y());
            EXPECT_GT(peak, 100.0);
            for (double t = settle; t < settle + 2; t += 0.01)
                EXPECT_NEAR(std::get<QPointF>(a->valueAt(t)).y(), 100.0, 0.1 + 1e-9);

            // The two steps straddle the end: the animation still runs 0.05 s before the settling
            // time and is gone 0.05 s after it.
            RunLoop::advance(settle - 0.05);
            EXPECT_TRUE(layer->hasAnimations());
            RunLoop::advance(0.1);
            EXPECT_FALSE(layer->hasAnimations());
        }
    }
    // The three presets settle in 1.26 s, 0.99 s and 0.63 s.
    LayerAnimation a;
    // An underdamped spring of mass 1 decays as exp(-damping / 2 * t). It falls to 0.1% after
    // ln(1000) / 5.5 = 1.256 s with damping 11, and after ln(1000) / 11 = 0.628 s with damping 22.
    a.type = LayerAnimation::Type::Spring;
    a.stiffness = 190, a.damping = 11;
    EXPECT_NEAR(a.settlingDuration(), 1.26, 0.02);
    a.stiffness = 320, a.damping = 22;
    EXPECT_NEAR(a.settlingDuration(), 0.63, 0.02);
    // The damping ratio is 30 / (2 * sqrt(100)) = 1.5. The underdamped formula would give 0.46 s,
    // but the slower of the two decay rates is 15 - sqrt(125) = 3.82 per second, so settling takes
    // about 1.85 s.
    a.stiffness = 100, a.damping = 30;  // overdamped creeps in: still finite
    EXPECT_GT(a.settlingDuration(), 1.0);
    EXPECT_LT(a.settlingDuration(), 10.0);
}

TEST(Anim, KeyframesGetOneTimingPerSegmentAndLeaveTheModel) {
    VirtualTime vt;
    struct Row {
        const char* name;
        QList<LayerValue> values;
        // One timing per gap between values, but at least one: five values have four gaps, and a
        // single value still gets a timing.
        int timings;
    };
    const QList<Row> rows{
        {"one value", {1.0}, 1},
        {"two values", {1.0, 1.2}, 1},
        {"five values", {1.0, 1.1, 0.9, 1.05, 1.0}, 4},
    };
    for (const Row& row : rows) {
        auto layer = plain();
        keyframes(*layer, "transform.scale", row.values, 0.6);
        const LayerAnimation* a = layer->animation("transform.scale");
        ASSERT_NE(a, nullptr) << row.name;
        EXPECT_EQ(a->timingFunctions.size(), row.timings) << row.name;
        EXPECT_TRUE(std::all_of(a->timingFunctions.begin(), a->timingFunctions.end(), [](Timing t) {
            return t == Timing::EaseInEaseOut;
        })) << row.name;
        // The transform is still the default one, because keyframes change what is shown and not
        // the model.
        EXPECT_EQ(layer->transform(), LayerTransform{}) << row.name;
    }

    // Once plays and ends; for ever keeps going.
    auto layer = plain();
    keyframes(*layer, "opacity", {1.0, 0.2, 1.0}, 0.5);
    keyframes(*layer, "transform.rotation.z", {0.0, 0.3, 0.0}, 0.5, AnimationForever);
    // Three values split the 0.5 s into two equal segments, so 0.25 s lands on the middle value
    // 0.2 whatever the easing.
    RunLoop::advance(0.25);
    EXPECT_NEAR(presented(*layer, "opacity"), 0.2, 1e-6);
    RunLoop::advance(100);
    EXPECT_EQ(layer->animationKeys(), QStringList{"transform.rotation.z"});
    EXPECT_DOUBLE_EQ(layer->opacity(), 1.0);
}

TEST(Anim, KeyframesReplaceByKeyOrKeyPath) {
    VirtualTime vt;
    auto layer = plain();
    // The last argument names the animation. Without it the key path serves as the key, so this
    // one and the unnamed one below run side by side on the same property.
    keyframes(*layer, "transform.scale", {1.0, 1.1, 1.0}, 2, AnimationForever, "breathe");
    keyframes(*layer, "transform.scale", {1.0, 0.8, 1.0}, 0.3);
    EXPECT_EQ(layer->animationKeys(), (QStringList{"breathe", "transform.scale"}));
    keyframes(*layer, "transform.scale", {1.0, 0.7, 1.0}, 0.3);  // same key path, no key
    EXPECT_EQ(layer->animationKeys(), (QStringList{"breathe", "transform.scale"}));
    EXPECT_DOUBLE_EQ(std::get<double>(layer->animation("transform.scale")->values[1]), 0.7);
    keyframes(*layer, "transform.scale", {1.0, 1.2, 1.0}, 0.3, 0,
              "breathe");  // squash stops breathing
    // A repeat count of 0 shows that the endless animation under this key was replaced by the one
    // that plays once.
    EXPECT_FLOAT_EQ(layer->animation("breathe")->repeatCount, 0);
}

TEST(Anim, PlainLayersChangeAtOnce) {
    VirtualTime vt;
    auto layer = plain();
    // The list comparison is sensitive to order as well as content.
    EXPECT_EQ(
        layer->disabledActions(),
        (QStringList{"position", "bounds", "contents", "transform", "opacity", "path",
                     "anchorPoint", "hidden", "sublayers", "onOrderIn", "onOrderOut", "frame"}));
    layer->setPosition(QPointF(40, 50));
    layer->setOpacity(0.3);
    EXPECT_FALSE(layer->hasAnimations());
    // With no animation on the key, the presentation value is the model value.
    EXPECT_EQ(std::get<QPointF>(layer->presentationValue("position", now())), QPointF(40, 50));
    EXPECT_DOUBLE_EQ(presented(*layer, "opacity"), 0.3);
}

TEST(Anim, ClockTicksOnlyWhileSomethingAnimates) {
    VirtualTime vt;
    auto& clock = LayerClock::shared();
    RunLoop::advance(1);
    EXPECT_FALSE(clock.isTicking());
    int frames = 0;
    auto c = QObject::connect(&clock, &LayerClock::frame, [&] { ++frames; });
    auto layer = plain();
    animate(*layer, "opacity", 0.0, 0.5);
    EXPECT_TRUE(clock.isTicking());
    RunLoop::advance(0.6);
    EXPECT_FALSE(clock.isTicking());
    // 0.5 s at 60 frames per second is 30 frames. The tolerance of 4 leaves room for frames at the
    // start and end.
    EXPECT_NEAR(frames, 0.5 * 60, 4);
    frames = 0;
    RunLoop::advance(10);
    EXPECT_EQ(frames, 0);  // idle: no wake-ups
    // The shared clock outlives this test and the lambda holds a reference to the local counter,
    // so the connection has to go before the counter does.
    QObject::disconnect(c);
}

TEST(Anim, RendererDrawsInYUpCoordinatesMidAnimation) {
    VirtualTime vt;
    auto root = plain();
    root->setFrame(QRectF(0, 0, 100, 100));
    auto box = plain();
    box->setFrame(QRectF(0, 0, 20, 20));  // bottom-left corner in y-up coordinates
    box->setBackgroundColor(Qt::red);
    root->addSublayer(box);
    // Linear timing makes half the time half the opacity: 0.5 * 255 is about 128.
    animate(*box, "opacity", 0.0, 1.0, Timing::Linear);
    RunLoop::advance(0.5);

    QImage image = LayerRenderer::renderImage(*root, QSize(100, 100));
    // Image rows count downwards, so the box at y 0 to 20 covers rows 80 to 99, and row 95 lies
    // inside it while row 5 is near the top.
    const QColor bottomLeft = image.pixelColor(5, 95);
    EXPECT_NEAR(bottomLeft.alpha(), 128, 4);  // half-way through the fade
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);

    // Rotation is counter-clockwise on screen: a bar along +x turns to point up.
    auto bar = plain();
    bar->setBounds(QRectF(0, 0, 40, 4));
    // The anchor is the middle of the bar's left end, so that point stays at (50, 50) as the bar
    // turns. Turned upright it spans y 50 to 90, which is rows 10 to 50 of the image.
    bar->setAnchorPoint(QPointF(0, 0.5));
    bar->setPosition(QPointF(50, 50));
    bar->setBackgroundColor(Qt::blue);
    bar->setTransform(LayerTransform::rotationZ(M_PI / 2));
    root->addSublayer(bar);
    image = LayerRenderer::renderImage(*root, QSize(100, 100));
    EXPECT_GT(image.pixelColor(50, 30).blue(), 200);  // above the anchor on screen
    EXPECT_EQ(image.pixelColor(50, 70).alpha(), 0);
}
