/*
 * Plays stage scenes on virtual time and compares what shows and sounds with fixed expectations.
 * The first test takes each entry of rows(), plays it alone through SceneRun on the desktop that
 * Desk sets up, and checks windows, sounds, resting place and completion. The second lets
 * SceneDirector play the demo and checks only the order and the start times. Its list of lengths
 * repeats the `end` values of rows(), so a scene whose length changes needs both updated.
 */
#include "SceneRun.h"
#include "moments/MomentKinds.h"
#include "stage/HeartScene.h"
#include "stage/KnockScene.h"
#include "stage/NotchScene.h"
#include "stage/PeekScene.h"
#include "stage/Puppet.h"
#include "stage/SceneDirector.h"
#include "stage/SleepScene.h"
#include "stage/Sprites.h"
#include "stage/WalkScene.h"
#include "stage/WindowSitScene.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

constexpr double kTolerance = 0.5;  // pt

// The distance is along the straight line: 0.4 off in both x and y is about 0.57 and fails.
bool near(QPointF a, QPointF b) {
    return QLineF(a, b).length() < kTolerance;
}
bool near(const QRectF& a, const QRectF& b) {
    return near(a.topLeft(), b.topLeft()) && std::abs(a.width() - b.width()) < kTolerance &&
           std::abs(a.height() - b.height()) < kTolerance;
}

std::string text(const QRectF& r) {
    return QString("(%1, %2, %3, %4)")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
}
std::string text(QPointF p) {
    return QString("(%1, %2)").arg(p.x()).arg(p.y()).toStdString();
}

struct Shown {
    double at;
    QRectF frame;
    int level;
};
struct Heard {
    double at;
    QString name;
    float volume;
};

// Makes a scene and finds its character.
struct Maker {
    std::function<std::shared_ptr<StageScene>()> make;
    std::function<Puppet*(StageScene&)> puppet;
};
// The arguments are copied into `make`, so each call builds a fresh scene from the same values.
// `puppet` casts without a check and must only be given a scene from the same Maker.
template <class S, class... A>
Maker of(A... args) {
    return {[=] { return std::make_shared<S>(args...); },
            [](StageScene& s) { return static_cast<S&>(s).puppet(); }};
}

// What one fixed-timeline scene must do on a 1440 x 900 screen with a 24-pt
// top panel, the pointer at (1000, 500) and no other application's window.
struct Row {
    const char* name;
    Maker scene;
    QList<Shown> windows;
    QList<Heard> sounds;
    double restAt;  // when the character has settled where it plays
    QPointF rest;   // the holder's position in its layer then
    // Seconds from the start to the scene's completion, which is also when its first window goes.
    double end;
};

// Frames count y upwards from the bottom of the screen: the notch window's 900 - 300k plus its
// height of 300k puts its top edge at 900.
QList<Row> rows() {
    const double k = Sprites::k();
    const QSizeF stand = Sprites::size(Pose::wave);
    // With k = 1 this is 1.6 * 46 = 73.6; once 46k passes 64 it stays at 102.4. The heart row
    // centres this square on (1028, 524), which is 28 right of and 24 above the pointer that Desk
    // sets.
    const double g = 1.6 * std::min(46 * k, 64.0);  // the heart catcher
    return {
        {"notch",
         of<NotchScene>(),
         {{0, {720 - 160 * k, 900 - 300 * k, 320 * k, 300 * k}, 26}},
         {{0.3, "Pop", 0.35f}},
         2.0,
         {160 * k, 300 * k - 24 - 7 + 12 * k},
         3.1},
        {"walk",
         of<WalkScene>(),
         {{0, {0, 0, 120 * k + stand.width(), 110 * k + stand.height()}, 25}},
         {},
         2.0,
         {28 * k + stand.width() / 2, 2},
         3.4},
        {"peek",
         of<PeekScene>(),
         {{0, {720 + 288 - 130 * k, 0, 260 * k, 240 * k}, 25}},
         {{0, "Pop", 0.25f}},
         2.2,
         {130 * k, 0},
         2.85},
        {"knock without a note",
         of<KnockScene>(),
         {{0, {1440 - 190 * k - 150 * k, 0, 300 * k, 260 * k}, 25}},
         {{0.8, "Tink", 0.7f}, {1.05, "Tink", 0.7f}, {1.5, "Tink", 0.7f}},
         2.0,
         {150 * k, -0.2 * stand.height()},
         3.0},
        {"knock with a blank note",
         of<KnockScene>(QString(" \n\t ")),
         {{0, {1440 - 190 * k - 150 * k, 0, 300 * k, 260 * k}, 25}},
         {{0.8, "Tink", 0.7f}, {1.05, "Tink", 0.7f}, {1.5, "Tink", 0.7f}},
         2.0,
         {150 * k, -0.2 * stand.height()},
         3.0},
        {"heart, not caught",
         of<HeartScene>(),
         {{0, {0, 0, 1440, 900}, 25}, {1.95, {1028 - g / 2, 524 - g / 2, g, g}, 26}},
         {{0.85, "Blow", 0.35f}},
         2.0,
         {0.3 * 1440, -0.2 * stand.height()},
         7.45},
        {"window sit without a front window",
         of<WindowSitScene>(),
         {{0, {470 - 110 * k, -160 * k, 320 * k, 400 * k}, 3}},
         {{0.35, "Pop", 0.3f}},
         2.5,
         {110 * k, 160 * k},
         5.5},
        {"sleep",
         of<SleepScene>(),
         {{0, {720 - 0.22 * 1440 - 160 * k, 0, 320 * k, 220 * k}, 25}},
         {{0.5, "Purr", 0.25f}},
         2.0,
         {160 * k, 2},
         4.0},
    };
}

// The window list is a present but empty listing, not an absent one. The pointer set here is the
// one the heart row's numbers rely on.
struct Desk : FakeDesktop {
    Desk() : FakeDesktop({laptop()}) {
        Screens::setFakeCursor(QPointF(1000, 500));
        WindowList::setFake(std::optional<WindowListing>(WindowListing{}));
    }
};

}  // namespace

TEST(SceneTimelines, EachScenePutsUpItsWindowsPlaysItsSoundsAndEndsOnceWithEveryWindowGone) {
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        VirtualTime vt;
        Desk desk;
        // The constructor already starts the scene and reads the clock, so the virtual time and
        // the desktop have to be in place before it.
        SceneRun run(row.scene.make());
        run.runUntil(row.restAt);
        Puppet* puppet = row.scene.puppet(run.scene<StageScene>());
        ASSERT_TRUE(puppet);
        const QPointF rest = seen<QPointF>(*puppet->holder(), "position");
        EXPECT_TRUE(near(rest, row.rest)) << text(rest) << " should be " << text(row.rest);

        // Running on past the end lets a second completion, a late sound or a late window be
        // recorded. The notch scene, for one, ends at 3.1, is let go at 6.1 and is watched until
        // 7.1.
        run.runUntil(row.end + 3);
        run.release();
        run.runUntil(row.end + 4);

        ASSERT_EQ(run.windows.size(), row.windows.size());
        for (int i = 0; i < row.windows.size(); ++i) {
            const auto& seenWindow = run.windows[i];
            const Shown& want = row.windows[i];
            // SceneRun looks every 10 ms, so a time can be noted up to one step late; 0.015 allows
            // for that.
            EXPECT_NEAR(seenWindow.shownAt, want.at, 0.015) << i;
            EXPECT_TRUE(near(seenWindow.frame, want.frame))
                << i << ": " << text(seenWindow.frame) << " should be " << text(want.frame);
            EXPECT_EQ(seenWindow.level, want.level) << i;
            // `goneAt` stays -1 while a window is up, so the upper limit below would pass by
            // itself for one that never went.
            EXPECT_GE(seenWindow.goneAt, 0) << i << ": left on screen";
            EXPECT_LE(seenWindow.goneAt, row.end + 0.015) << i;
        }
        EXPECT_NEAR(run.windows.first().goneAt, row.end, 0.015)
            << "the scene's window goes at its end";

        ASSERT_EQ(run.sounds.size(), row.sounds.size()) << run.soundNames().join(" ").toStdString();
        for (int i = 0; i < row.sounds.size(); ++i) {
            EXPECT_NEAR(run.sounds[i].at, row.sounds[i].at, 0.015) << i;
            EXPECT_EQ(run.sounds[i].name, row.sounds[i].name) << i;
            // The recorded volume is -1 until the play is started, so a sound that was made but
            // not started fails here.
            EXPECT_FLOAT_EQ(run.sounds[i].volume, row.sounds[i].volume) << i;
        }

        EXPECT_EQ(run.completions, 1);
        EXPECT_NEAR(run.completedAt, row.end, 0.015);
        EXPECT_TRUE(run.upAtCompletion.isEmpty()) << text(run.upAtCompletion.value(0));
    }
}

TEST(SceneTimelines, TheDemoPlaysTheSevenScenesEachStartingTheGapAfterThePreviousEnded) {
    VirtualTime vt;
    Desk desk;
    SceneDirector director;
    const double t0 = RunLoop::uptime();
    director.playAll(MomentKinds::demo(), 0.6);
    QStringList started;
    QList<double> at;
    const StageScene* current = nullptr;
    // The demo needs about 35.3 s: 0.6 of delay, 29.3 of scenes and six gaps of 0.9, the gap
    // SceneDirector's own tests expect. The rest of the 45 s shows that nothing follows.
    while (RunLoop::uptime() - t0 < 45) {
        RunLoop::advance(0.01);
        const StageScene* now = director.current().get();
        if (now && now != current) {
            started << typeid(*now).name();
            at << RunLoop::uptime() - t0;
        }
        // Null is stored too, so after a pause between scenes the next one counts as new even if
        // it was allocated at the old address.
        current = now;
    }
    const QStringList expected{typeid(NotchScene).name(), typeid(WalkScene).name(),
                               typeid(PeekScene).name(),  typeid(KnockScene).name(),
                               typeid(HeartScene).name(), typeid(WindowSitScene).name(),
                               typeid(SleepScene).name()};
    EXPECT_EQ(started, expected);
    // Each start is the previous start plus its scene's length plus the gap.
    const QList<double> lengths{3.1, 3.4, 2.85, 3.0, 7.45, 5.5, 4.0};
    ASSERT_EQ(at.size(), 7);
    double want = 0.6;
    for (int i = 0; i < 7; ++i) {
        // The first start is due at 0.6 and the second at 0.6 + 3.1 + 0.9 = 4.6.
        EXPECT_NEAR(at[i], want, 0.02) << i;
        want += lengths[i] + SceneDirector::kGapSeconds;
    }
    EXPECT_FALSE(director.busy());
}
