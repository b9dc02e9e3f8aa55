/*
 * Checks the geometry of the envelope's flap and the timed sequence in which a letter comes out of
 * its envelope. Virtual time is stepped to just before and just after each stage, so a stage that
 * shifts by more than about a hundredth of a second fails. Layers carry their final values at
 * once, while presentation() gives what is seen at a given time; the tests read both.
 */
#include "notes/Envelope.h"
#include "notes/EnvelopeOpening.h"
#include "notes/PinBoard.h"
#include "platform/LayerClock.h"
#include "platform/RunLoop.h"
#include "stage/Anim.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Envelope, FlapSwingsOverTheTopEdgeAndStaysOpen) {
    VirtualTime vt;
    const Envelope::Parts parts = Envelope::make(2);
    EXPECT_EQ(parts.container->bounds(), QRectF(0, 0, 300, 190));
    EXPECT_EQ(parts.container->sublayers().back(), parts.flap) << "the flap lies on top";
    // With y upwards the flap reaches the top edge: 72.2 + 117.8 = 190.
    EXPECT_EQ(parts.flap->frame(), QRectF(0, 72.2, 300, 117.8));

    // At a right angle the flap is edge-on, so its height scale is 0; the 58.9 is half its height
    // of 117.8. Past that the scale turns negative, as the flap has folded over.
    struct Row {
        double angle, scaleX, scaleY;
    } rows[] = {
        {0, 1, 1},
        {M_PI / 2, 1 / (1 + 58.9 / 700), 0},
        {Envelope::kOpenAngle, 0.9947, -0.9876},
    };
    for (const Row& r : rows) {
        const LayerTransform t = Envelope::flapTransform(r.angle);
        EXPECT_NEAR(t.scaleX, r.scaleX, 1e-3) << r.angle;
        EXPECT_NEAR(t.scaleY, r.scaleY, 1e-3) << r.angle;
    }

    Envelope::open(parts.flap);
    ASSERT_NE(parts.flap->animation("open"), nullptr);
    const double t0 = LayerClock::shared().time();
    const double halfway = parts.flap->presentation(t0 + 0.21).transform.scaleY;
    EXPECT_NEAR(halfway, 0, 0.05) << "upright halfway through";
    RunLoop::advance(0.5);
    EXPECT_EQ(parts.flap->transform(), Envelope::flapTransform(Envelope::kOpenAngle));
    // Cleared so that the check below can find only an animation added by the second open().
    parts.flap->removeAllAnimations();
    Envelope::open(parts.flap);  // already open: stays open
    EXPECT_EQ(parts.flap->animation("open"), nullptr);
}

TEST(EnvelopeOpening, TheCardRisesOutAndTheEnvelopeDropsAway) {
    VirtualTime vt;
    LayerPtr in = plain();
    in->setFrame(QRectF(0, 0, 1440, 900));
    const Reminder letter{
        .kind = Reminder::Kind::partner, .text = "Merhaba", .due = RunLoop::now()};
    const QPointF from(100, 80), to(700, 600);
    std::shared_ptr<NoteCardView> arrived;
    EnvelopeOpening::run(letter, from, 0.3, to, in, 2,
                         [&](std::shared_ptr<NoteCardView> card) { arrived = std::move(card); });

    ASSERT_EQ(in->sublayers().size(), 1);
    const LayerPtr envelope = in->sublayers().front();
    const double t0 = LayerClock::shared().time();
    EXPECT_EQ(envelope->presentation(t0).position, from);
    EXPECT_NEAR(envelope->presentation(t0).transform.scaleX, 0.3, 1e-9);
    // The layer already holds its resting place, 70 below the card's target, while the
    // presentation still starts at the origin.
    EXPECT_EQ(envelope->position(), QPointF(700, 530));
    const double tilt = PinBoard::tilt(letter.id);
    EXPECT_NEAR(envelope->transform().rotation, tilt / 2, 1e-12);
    const LayerPtr flap = envelope->sublayers().back();

    RunLoop::advance(0.64);
    EXPECT_EQ(flap->animation("open"), nullptr);
    RunLoop::advance(0.02);
    EXPECT_NE(flap->animation("open"), nullptr) << "opens at 0.65 s";
    RunLoop::advance(0.38);  // 1.04 s
    EXPECT_EQ(in->sublayers().size(), 1);
    RunLoop::advance(0.02);
    ASSERT_EQ(in->sublayers().size(), 2) << "the card comes out at 1.05 s";
    EXPECT_EQ(in->sublayers()[1], envelope) << "from below the envelope";
    EXPECT_EQ(envelope->opacity(), 0);
    // Drops by 140 from 530 while fading out.
    EXPECT_EQ(envelope->position(), QPointF(700, 390));

    RunLoop::advance(0.5);  // 1.56 s
    EXPECT_EQ(arrived, nullptr);
    RunLoop::advance(0.02);
    ASSERT_NE(arrived, nullptr);
    ASSERT_EQ(in->sublayers().size(), 1) << "the envelope is gone";
    EXPECT_EQ(in->sublayers().front(), arrived->layer());
    // The card is handed over exactly at the target, with its full tilt and size, so whoever takes
    // it need not move it.
    const LayerProps seen = arrived->layer()->presentation(LayerClock::shared().time());
    EXPECT_EQ(seen.position, to);
    EXPECT_NEAR(seen.transform.rotation, tilt, 1e-12);
    EXPECT_NEAR(seen.transform.scaleX, 1, 1e-12);
}
