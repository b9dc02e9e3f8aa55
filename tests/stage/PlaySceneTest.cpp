/*
 * Drives the play scene on a simulated laptop screen, from hanging at the lip through flight,
 * landing and touches to its departure. The Play fixture owns the clock, the desktop and the run,
 * steps the simulation by a fixed dt, and passes mouse events straight to the scene's view. Tests
 * of the physics place the character with flyForTesting and check a single step or the landing
 * that follows. Tests of touch and timing first bring it to rest, then watch mode, pose and
 * position as time goes on.
 */
#include "SceneRun.h"
#include "platform/LayerRenderer.h"
#include "stage/Geo.h"
#include "stage/NotchLip.h"
#include "stage/PlayScene.h"
#include "stage/Puppet.h"
#include "stage/Sprites.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Mode = PlayScene::Mode;
constexpr double dt = PlayScene::kStep;

// The play scene on the laptop screen (no notch: the lip is the drawn one).
struct Play {
    // Members are built in this order: the clock and the desktop stand before the scene is
    // created, and the reference below needs run to exist already. They are destroyed in reverse.
    VirtualTime vt;
    FakeDesktop desk{{laptop()}};
    SceneRun run{std::make_shared<PlayScene>()};
    PlayScene& scene = run.scene<PlayScene>();

    StageView& view() { return scene.window()->stageView(); }
    // Runs to the middle between two simulation steps, so that every
    // advance(dt) afterwards runs exactly one step.
    void runToMidStep(double t) { run.runUntil((std::floor(t / dt) + 0.5) * dt); }
    // Advances dt at a time instead of n * dt at once, so the scene gets its steps one by one.
    void steps(int n) {
        for (int i = 0; i < n; ++i) RunLoop::advance(dt);
    }
    // Steps until the mode is `mode`; false after `seconds` without it.
    bool stepUntil(Mode mode, double seconds = 10) {
        // The mode is checked before stepping, so a scene already in it does not move. The check
        // after the loop covers the last step.
        for (int i = 0; i < seconds / dt; ++i) {
            if (scene.mode() == mode) return true;
            steps(1);
        }
        return scene.mode() == mode;
    }
    // Half the size of the pose shown now. Poses differ in size, so read it again after a change
    // of pose.
    double halfWidth() { return Sprites::size(scene.pose()).width() / 2; }
    double halfHeight() { return Sprites::size(scene.pose()).height() / 2; }
    // The character standing idle on the floor, as after a soft landing.
    void landIdle() {
        // By 2.5 s the character has let go of the lip, which it does at 2.1 s. It is then put 1
        // pt above its resting height, falling at 300 pt/s, so a single step brings it to the
        // floor, slowly enough to stay there.
        runToMidStep(2.5);
        scene.flyForTesting(QPointF(720, halfHeight() + 1), QPointF(0, -300), 0);
        steps(1);
        ASSERT_EQ(scene.mode(), Mode::idle);
    }
    void press(QPointF at) { view().onMouseDown(at); }
    void drag(QPointF to) { view().onMouseDragged(to); }
    void release(QPointF at) { view().onMouseUp(at); }
};

}  // namespace

TEST(PlayScene, LeftAloneItHangsDropsBouncesSitsAfterAHardFallWavesAndLeaves) {
    Play p;
    const double k = Sprites::k();
    ASSERT_TRUE(p.scene.window());
    EXPECT_EQ(p.scene.window()->level(), WindowLevel::aboveMenuBar);
    EXPECT_TRUE(p.scene.window()->isClickable());
    EXPECT_EQ(p.view().hoverCursor()->shape(), Qt::OpenHandCursor);
    ASSERT_TRUE(p.scene.lip());
    EXPECT_TRUE(p.scene.lip()->isOpen());

    // Hanging: the hand is pulled to 10k above the lip's grip point and the
    // window follows the character's centre.
    p.runToMidStep(2.0);
    EXPECT_EQ(p.scene.mode(), Mode::hanging);
    EXPECT_NEAR(p.scene.hand().y(), 869 + 10 * k, 0.5);
    EXPECT_NE(p.scene.angle(), 0) << "swinging from the push at 0.45 s";
    EXPECT_LT(QLineF(p.scene.window()->frame().center(), p.scene.position()).length(), 1e-9);
    EXPECT_EQ(p.scene.puppet()->holder()->transform().rotation, p.scene.angle());

    p.runToMidStep(2.11);
    EXPECT_EQ(p.scene.mode(), Mode::flying) << "lets go at 2.1 s";
    EXPECT_FALSE(p.scene.lip()->isOpen());

    const int before = p.run.sounds.size();
    ASSERT_TRUE(p.stepUntil(Mode::idle, 5));
    // The later checks count from here. They look 0.05 s before and after each due moment: 1.6 s
    // for the wave and 12 s for leaving.
    const double landed = p.run.elapsed();
    EXPECT_GT(p.scene.maxImpact(), PlayScene::kHardLanding);
    EXPECT_GE(p.run.sounds.size() - before, 1) << "at least one bounce";
    EXPECT_EQ(p.scene.pose(), Pose::sit);
    EXPECT_NEAR(p.scene.position().y(), Sprites::size(Pose::sit).height() / 2, 1e-9);
    ASSERT_TRUE(Toast::current());
    const StageWindow* hint = Toast::current();

    p.run.runUntil(landed + 1.55);
    EXPECT_EQ(p.scene.pose(), Pose::sit);
    p.run.runUntil(landed + 1.65);
    EXPECT_EQ(p.scene.pose(), Pose::wave);
    // The centre moves with the change of pose, so that the taller or shorter sprite still stands
    // on the floor.
    EXPECT_NEAR(p.scene.position().y(), Sprites::size(Pose::wave).height() / 2, 1e-9);

    p.run.runUntil(landed + 11.95);
    EXPECT_EQ(p.scene.mode(), Mode::idle);
    p.run.runUntil(landed + 12.05);
    EXPECT_EQ(p.scene.mode(), Mode::leaving);
    EXPECT_EQ(p.scene.pose(), Pose::armsUp);
    EXPECT_GT(p.scene.velocity().y(), 0) << "a jump first";

    p.run.runUntil(landed + 14);
    EXPECT_EQ(p.run.completions, 1);
    EXPECT_GT(p.run.completedAt, landed + 12.3);
    EXPECT_TRUE(p.run.upAtCompletion.isEmpty());
    // Counts the hint itself and other windows that look like it, so a second hint shown later
    // would make this 2.
    int toasts = 0;
    for (const auto& w : p.run.windows)
        toasts += w.window == hint || (!w.clickable && w.level == 26);
    EXPECT_EQ(toasts, 1) << "the hint is shown once";
    // The scene is let go first; afterwards a window whose goneAt is still negative was never
    // taken down.
    p.run.release();
    p.run.runUntil(landed + 15);
    for (const auto& w : p.run.windows) EXPECT_GE(w.goneAt, 0) << "left on screen";
}

TEST(PlayScene, WallsKeepSixTenthsOfTheSpeedAndFlipTheSpinTheCeilingHalfTheFloorBouncesOrLands) {
    struct Row {
        // A function, because the half sizes depend on the pose at the time of the throw and are
        // not known when the table is built.
        const char* name;
        // Placed one point short of the contact, relative to the screen's edges.
        std::function<QPointF(double hw, double hh)> pos;
        QPointF vel;
        QPointF velAfter;  // one step later
        double spinAfter;  // from a spin of 3
        Mode mode;
    };
    const double g = 2600 * dt;  // what gravity takes in one step
    // Gravity and the spin's damping act before the contact does. At the left wall 2000 becomes
    // 0.6 * 2000 = 1200 the other way, and a spin of 3 becomes -0.6 * 2.985 = -1.791. At the
    // ceiling it is 2000 - g that is halved. On the fast floor 100 keeps three quarters, 75, and
    // 1000 + g comes back times 0.42. The slow floor stops all motion.
    const Row rows[] = {
        {"left wall",
         [](double hw, double) { return QPointF(hw + 1, 450); },
         {-2000, 0},
         {1200, -g},
         -0.6 * 3 * 0.995,
         Mode::flying},
        {"right wall",
         [](double hw, double) { return QPointF(1440 - hw - 1, 450); },
         {2000, 0},
         {-1200, -g},
         -0.6 * 3 * 0.995,
         Mode::flying},
        {"ceiling",
         [](double, double hh) { return QPointF(720, 900 - hh - 1); },
         {0, 2000},
         {0, -0.5 * (2000 - g)},
         3 * 0.995,
         Mode::flying},
        {"floor, fast",
         [](double, double hh) { return QPointF(720, hh + 1); },
         {100, -1000},
         {75, 0.42 * (1000 + g)},
         3 * 0.995,
         Mode::flying},
        {"floor, slow",
         [](double, double hh) { return QPointF(720, hh + 1); },
         {100, -300},
         {0, 0},
         0,
         Mode::idle},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Play p;
        p.runToMidStep(2.5);
        // One point short of the edge, so the contact falls into the single step that follows and
        // nothing else happens in it.
        p.scene.flyForTesting(row.pos(p.halfWidth(), p.halfHeight()), row.vel, 3);
        p.steps(1);
        EXPECT_EQ(p.scene.mode(), row.mode);
        EXPECT_NEAR(p.scene.velocity().x(), row.velAfter.x(), 1e-6);
        EXPECT_NEAR(p.scene.velocity().y(), row.velAfter.y(), 1e-6);
        EXPECT_NEAR(p.scene.spin(), row.spinAfter, 1e-9);
        // Set back inside the screen.
        const QPointF pos = p.scene.position();
        // A step can carry the character past an edge; the contact must put it back, or the next
        // step would begin outside.
        EXPECT_GE(pos.x() - p.halfWidth(), -1e-9);
        EXPECT_LE(pos.x() + p.halfWidth(), 1440 + 1e-9);
        EXPECT_LE(pos.y() + p.halfHeight(), 900 + 1e-9);
        EXPECT_GE(pos.y() - p.halfHeight(), -1e-9);
    }
}

TEST(PlayScene, TheLandingPoseFollowsTheHardestContactSinceTheThrow) {
    struct Row {
        const char* name;
        double height;  // above resting on the floor
        double vy;
        // A lower bound, since gravity adds speed on the way down: without drag, 900 pt/s from 40
        // pt up becomes the root of 900 * 900 + 2 * 2600 * 40, about 1009.
        double hardest;  // at least
        Pose landing;
    };
    // The character comes to rest with a slow contact in the end, even after a hard throw. The
    // pose must therefore come from the hardest contact on the way, which is still what maxImpact
    // reports at rest.
    const Row rows[] = {
        {"soft", 1, -300, 300, Pose::wave},
        {"bounces, never hard", 40, -900, 900, Pose::wave},
        {"hard", 400, -1500, 1300, Pose::sit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Play p;
        p.runToMidStep(2.5);
        p.scene.flyForTesting(QPointF(720, p.halfHeight() + row.height), QPointF(0, row.vy), 0);
        ASSERT_TRUE(p.stepUntil(Mode::idle, 5));
        EXPECT_GE(p.scene.maxImpact(), row.hardest);
        EXPECT_EQ(p.scene.pose(), row.landing);
        EXPECT_EQ(p.scene.velocity(), QPointF());
    }
}

TEST(PlayScene, APressIsATapADragOrNothingAndTapsCycleHopGiggleShy) {
    Play p;
    p.landIdle();
    const QPointF at = p.scene.position();

    // A slow release without moving is nothing.
    p.press(at);
    // Held for 0.4 s this is no tap, while the 0.2 s presses below are, so the limit lies between
    // the two.
    p.run.runUntil(p.run.elapsed() + 0.4);
    p.release(at + QPointF(1, 0));
    EXPECT_EQ(p.scene.taps(), 0);
    EXPECT_EQ(p.scene.mode(), Mode::idle);

    struct Tap {
        Pose pose;     // right after the tap
        Pose settled;  // once it is over
        QString toast;
    };
    // Three reactions in turn, so the fourth tap starts again with the hop. The toast leaves out
    // the count on the first tap and shows it from the second on.
    const Tap taps[] = {
        {Pose::surprised, Pose::wave, "Dokunuşun ona gitti ✨"},
        {Pose::giggle, Pose::wave, "Dokunuşun ona gitti ✨ ×2"},
        {Pose::shy, Pose::wave, "Dokunuşun ona gitti ✨ ×3"},
        {Pose::surprised, Pose::wave, "Dokunuşun ona gitti ✨ ×4"},
    };
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.toast.toStdString());
        // Read again for each tap, because the pose and a hop change where the centre is.
        const QPointF here = p.scene.position();
        p.press(here);
        p.run.runUntil(p.run.elapsed() + 0.2);
        // 4 pt of movement still counts as a tap; the drag further down begins at 4.5.
        p.release(here + QPointF(4, 0));
        EXPECT_EQ(p.scene.pose(), tap.pose);
        ASSERT_TRUE(Toast::current());
        // The toast's text sits two levels down: the root's first sublayer is the pill, and the
        // pill's first sublayer holds the string.
        const auto& pill = Toast::current()->root()->sublayers().front();
        EXPECT_EQ(pill->sublayers().front()->string(), tap.toast);
        if (tap.pose == Pose::surprised) {
            EXPECT_EQ(p.scene.mode(), Mode::flying) << "a hop";
            // A hop has to land before its reaction can run out, so the 1.7 s below start at the
            // landing for this tap and at the release for the others.
            ASSERT_TRUE(p.stepUntil(Mode::idle, 2));
            EXPECT_EQ(p.scene.pose(), Pose::giggle) << "lands giggling";
        }
        p.run.runUntil(p.run.elapsed() + 1.7);
        EXPECT_EQ(p.scene.pose(), tap.settled);
        EXPECT_EQ(p.scene.mode(), Mode::idle);
    }
    EXPECT_EQ(p.scene.taps(), 4);

    // Moving more than 4 pt grabs it: held by the hand above its centre.
    const QPointF here = p.scene.position();
    // Remembered so that mid() below returns just the sounds made by the grab.
    const int sounds = p.run.sounds.size();
    p.press(here);
    p.drag(here + QPointF(4, 0));
    EXPECT_EQ(p.scene.mode(), Mode::idle) << "4 pt is not yet a drag";
    p.drag(here + QPointF(4.5, 0));
    EXPECT_EQ(p.scene.mode(), Mode::dragging);
    EXPECT_EQ(p.scene.pose(), Pose::armsUp);
    // The hand is measured from the character's centre and not from the pointer, which is 4.5 pt
    // further right by now.
    EXPECT_EQ(p.scene.hand(), here + QPointF(0, 0.46 * Sprites::size(Pose::armsUp).height()));
    EXPECT_EQ(p.view().hoverCursor()->shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(p.run.soundNames().mid(sounds), QStringList{"Tink"});
}

TEST(PlayScene, AThrowFasterThanTheEscapeSpeedLeavesTheScreenASlowerOneBounces) {
    struct Row {
        const char* name;
        double speed;  // of the pointer, pt/s to the right
        bool escapes;
    };
    for (const Row& row : {Row{"3600 pt/s", 3600, true}, Row{"1500 pt/s", 1500, false}}) {
        SCOPED_TRACE(row.name);
        Play p;
        p.landIdle();
        // The character rests at x 720, so the pointer starts at x 120 and has a long run to the
        // right before the release.
        QPointF pointer = p.scene.position() + QPointF(-600, 300);
        p.press(p.scene.position());
        Screens::setFakeCursor(pointer);
        p.drag(pointer);
        ASSERT_EQ(p.scene.mode(), Mode::dragging);
        // The loop moves the cursor without sending drag events, so the scene has to read the
        // cursor itself as it steps. The speed of the throw comes from these 30 steps, as the
        // release happens at the last cursor position.
        for (int i = 0; i < 30; ++i) {
            pointer += QPointF(row.speed * dt, 0);
            Screens::setFakeCursor(pointer);
            p.steps(1);
        }
        p.release(pointer);
        EXPECT_EQ(p.scene.mode(), Mode::flying);
        EXPECT_EQ(p.scene.pose(), Pose::surprised);
        EXPECT_EQ(p.scene.escaping(), row.escapes);
        EXPECT_EQ(p.view().hoverCursor()->shape(), Qt::OpenHandCursor);
        EXPECT_EQ(p.run.soundNames().contains("Blow"), row.escapes);
        const double thrown = p.run.elapsed();
        p.run.runUntil(thrown + 1.5);
        if (row.escapes) {
            EXPECT_EQ(p.run.completions, 1) << "gone through the right wall";
        } else {
            // After the slower throw it must still be on the screen 1.5 s later, inside the right
            // wall and not on its way out.
            EXPECT_EQ(p.run.completions, 0);
            EXPECT_NE(p.scene.mode(), Mode::leaving);
            EXPECT_LE(p.scene.position().x() + p.halfWidth(), 1440 + 1e-9);
        }
    }
}

TEST(PlayScene, ItLeavesNinetySecondsAfterItStartedEvenWhileTheUserKeepsTouchingIt) {
    Play p;
    p.landIdle();
    // A slow press every 5 s: never a tap, never idle for 12 s.
    while (p.run.elapsed() + 5 < 90) {
        // Each round takes 0.5 + 4.5 s. Starting shortly after 2.5 s, the last one begins near
        // 82.5 and ends near 87.5, where 5 s more would pass 90. Its release, near 83 s, is less
        // than 12 s before the 90 s mark, so the departure there comes from the overall limit and
        // not from idling.
        p.press(p.scene.position());
        p.run.runUntil(p.run.elapsed() + 0.5);
        p.release(p.scene.position());
        p.run.runUntil(p.run.elapsed() + 4.5);
        ASSERT_EQ(p.scene.mode(), Mode::idle) << p.run.elapsed();
    }
    p.run.runUntil(89.99);
    EXPECT_EQ(p.scene.mode(), Mode::idle);
    p.run.runUntil(90.05);
    EXPECT_EQ(p.scene.mode(), Mode::leaving);
    p.run.runUntil(92);
    EXPECT_EQ(p.run.completions, 1);
    // Presses while leaving are ignored.
    EXPECT_EQ(p.scene.taps(), 0);
}

TEST(PlayScene, AtRestItSchedulesNoFramesUntilTouchedOrDue) {
    Play p;
    p.landIdle();
    p.run.runUntil(p.run.elapsed() + 0.5);  // the landing squash is over
    EXPECT_FALSE(p.scene.isStepping());
    // Its window neither moves nor has anything to repaint.
    const Layer& root = *p.scene.window()->root();
    // The result is dropped: what has changed up to now must be reported here, so that the call
    // five seconds later covers just the rest in between.
    LayerRenderer::damage(root, root.bounds().height(), LayerClock::shared().time());
    const QRectF frame = p.scene.window()->frame();
    p.run.runUntil(p.run.elapsed() + 5);
    EXPECT_TRUE(
        LayerRenderer::damage(root, root.bounds().height(), LayerClock::shared().time()).isEmpty());
    EXPECT_FALSE(p.scene.isStepping());
    EXPECT_EQ(p.scene.window()->frame(), frame);

    // A grab wakes it; dropped, it lands, sleeps again and still leaves on time.
    const QPointF at = p.scene.position();
    p.press(at);
    // The fake cursor is set to the same point as the drag event, because the steps that follow
    // read the cursor.
    Screens::setFakeCursor(at + QPointF(0, 40));
    p.drag(at + QPointF(0, 40));
    ASSERT_EQ(p.scene.mode(), Mode::dragging);
    p.steps(3);
    EXPECT_TRUE(p.scene.isStepping());
    p.release(at + QPointF(0, 40));
    ASSERT_TRUE(p.stepUntil(Mode::idle, 3));
    // The 12 s until it leaves count again from this landing, not from the first one.
    const double landed = p.run.elapsed();
    p.run.runUntil(landed + 0.5);
    EXPECT_FALSE(p.scene.isStepping());
    p.run.runUntil(landed + 11.95);
    EXPECT_EQ(p.scene.mode(), Mode::idle);
    p.run.runUntil(landed + 12.05);
    EXPECT_EQ(p.scene.mode(), Mode::leaving);
    // Leaving is due without a touch, so the sleeping scene has to wake by itself and step again.
    EXPECT_TRUE(p.scene.isStepping());
}
