/*
 * Plays note deliveries in virtual time on a fake laptop screen and checks what is on show at
 * chosen moments. The scene tests go through SceneRun, which counts completions and records
 * sounds, while the others call CardOpening and NoteReplay directly. Virtual time and the desktop
 * come first in each test, because notes take their due time from the clock and windows are placed
 * on the screen.
 */
#include "notes/CardOpening.h"
#include "notes/DeliveryPolicy.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/NoteReplay.h"
#include "notes/ReminderStore.h"
#include "platform/NotificationHub.h"
#include "platform/Settings.h"
#include "stage/Puppet.h"
#include "stage/SceneRun.h"
#include "stage/Sprites.h"
#include "support/FakeDesktop.h"
#include "support/SendStates.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The note goes into the shared store as already delivered, and the caller gets a copy with the
// same id. Tests can look it up by that id later to see what became of it.
Reminder stored(Reminder::Kind kind) {
    Reminder r{.kind = kind, .text = "Seni düşünüyorum", .due = RunLoop::now()};
    r.delivered = true;
    ReminderStore::shared().add(r);
    return r;
}

}  // namespace

TEST(NoteDeliveryScene, QuickDeliveryGrowsOutOfTheHeartAndWaitsForTheReader) {
    VirtualTime vt;
    const KnownPair pair;  // the reply goes
    FakeDesktop desktop({laptop()});
    DeliveryPolicy::setAnimation(AnimationStyle::simple);
    // The spy has to exist before the scene starts, since the arrival is announced at once, before
    // any time passes.
    QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
    const Reminder note = stored(Reminder::Kind::partner);
    SceneRun run(std::make_shared<NoteDeliveryScene>(note));
    auto& scene = run.scene<NoteDeliveryScene>();

    EXPECT_EQ(arrived.count(), 1);
    EXPECT_EQ(scene.style(), DeliveryPolicy::Style::quick);
    EXPECT_EQ(scene.puppet(), nullptr) << "no character";
    ASSERT_EQ(run.shownAround(0).size(), 1);
    EXPECT_EQ(run.shownAround(0).front().level, WindowLevel::status);
    EXPECT_EQ(run.soundNames(), QStringList{"Pop"});

    // Checks on either side of the hand-off pin it between 0.6 and 0.65 s.
    run.runUntil(0.6);
    EXPECT_EQ(scene.reading(), nullptr);
    run.runUntil(0.65);
    ASSERT_NE(scene.reading(), nullptr);
    // cardCenter() is relative to the window, so the window's top left is added to get a point on
    // the screen.
    EXPECT_EQ(scene.reading()->window().frame().topLeft() + scene.reading()->cardCenter(),
              ReadingCard::readingPoint(laptop()));
    run.runUntil(1.3);
    EXPECT_EQ(scene.overlay(), nullptr) << "the overlay goes 0.6 s after the hand-off";

    run.runUntil(10);
    EXPECT_EQ(run.completions, 0) << "the queue waits while the card is read";
    scene.reading()->startReply();
    scene.reading()->sendReply("Ben de");
    run.runUntil(12);
    EXPECT_EQ(run.completions, 1);
    // Runs on well past the end to show that completion is reported once and not repeated.
    run.runUntil(60);
    EXPECT_EQ(run.completions, 1);
    EXPECT_EQ(arrived.count(), 1);
}

TEST(NoteDeliveryScene, FullDeliveryBringsTheEnvelopeAndHandsTheCardOver) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    // Cleared so that a value left by an earlier run cannot affect which style is chosen.
    Settings::remove("lastFull.partner");
    DeliveryPolicy::setAnimation(AnimationStyle::show);
    const Reminder note = stored(Reminder::Kind::partner);
    SceneRun run(std::make_shared<NoteDeliveryScene>(note));
    auto& scene = run.scene<NoteDeliveryScene>();

    ASSERT_EQ(scene.style(), DeliveryPolicy::Style::full);
    ASSERT_NE(scene.puppet(), nullptr);
    EXPECT_EQ(scene.puppet()->pose(), Pose::envelope);
    EXPECT_NEAR(scene.puppet()->holder()->position().x(), 1440 - 300 * Sprites::k(), 1e-6);

    run.runUntil(0.79);
    EXPECT_TRUE(run.sounds.isEmpty());
    run.runUntil(0.81);
    EXPECT_EQ(run.soundNames(), QStringList{"Pop"});
    // The envelope leaves the hand at about 0.8 s, and 0.8 + 1.57 = 2.37 falls between these two
    // checks. The overlay follows 0.6 s later, at about 2.97, before the check at 3.05.
    run.runUntil(2.3);
    EXPECT_EQ(scene.reading(), nullptr) << "the envelope is still opening";
    run.runUntil(2.4);
    ASSERT_NE(scene.reading(), nullptr) << "1.57 s after the envelope left the hand";
    run.runUntil(3.05);
    EXPECT_EQ(scene.overlay(), nullptr);

    scene.reading()->mouseDown(QPointF(100, 100));
    scene.reading()->mouseUp(QPointF(100, 100));  // a click on the letter: the reply
    ASSERT_TRUE(scene.reading()->replying());
    // With the reply cancelled and no further input, the card has to close on its own for the
    // scene to complete.
    scene.reading()->cancelReply();
    run.runUntil(30);
    EXPECT_EQ(run.completions, 1) << "put away by itself, then done";
    EXPECT_TRUE(ReminderStore::shared().reminder(note.id)->done);
}

// Live cards are keyed by note id, so presenting the same note again replaces the entry instead of
// adding one. The last argument decides whether the arrival is announced.
TEST(CardOpening, OpensACardFromAPointAndKeepsOnlyTheLatestPerNote) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
    const Reminder note = stored(Reminder::Kind::mine);

    CardOpening::present(note, QPointF(100, 100), false);
    EXPECT_EQ(arrived.count(), 0);
    RunLoop::advance(0.53);
    ASSERT_EQ(CardOpening::live().size(), 1);
    // Held here so that the first card can still be used after the second has taken its place in
    // live().
    const auto first = CardOpening::live().value(note.id);

    CardOpening::present(note, QPointF(100, 100), true);
    EXPECT_EQ(arrived.count(), 1);
    RunLoop::advance(0.53);
    ASSERT_EQ(CardOpening::live().size(), 1);
    const auto second = CardOpening::live().value(note.id);
    EXPECT_NE(first, second);

    // The replaced card finishing leaves the later one's entry alone.
    first->mouseDown(first->window().frame().topLeft() + first->cardCenter());
    first->mouseUp(first->window().frame().topLeft() + first->cardCenter());
    for (const auto& p : first->pills())
        if (p.title == "Bitti") {
            // Pill rectangles are relative to the window, while the mouse calls take screen
            // points.
            const QPointF at = first->window().frame().topLeft() + p.rect.center();
            first->mouseDown(at);
            first->mouseUp(at);
        }
    EXPECT_TRUE(first->finished());
    EXPECT_EQ(CardOpening::live().value(note.id), second);

    const QPointF at = second->window().frame().topLeft() + second->pills().front().rect.center();
    second->mouseDown(at);
    second->mouseUp(at);
    // The entry is removed only after the card has finished leaving, so time is advanced before
    // looking.
    RunLoop::advance(3);
    EXPECT_TRUE(CardOpening::live().isEmpty());
}

TEST(NoteReplay, ThePinnedCardWaitsUnseenWhileItsCopyWritesItselfAgain) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    const Reminder note = stored(Reminder::Kind::mine);
    auto pinned = StageWindow::make(QRectF(12, 44, 202.8, 148.08), WindowLevel::floating, true);
    pinned->show();
    // Counted with the pinned window already shown, so the one extra window during the replay is
    // the copy.
    const int before = int(StageWindow::live().size());

    NoteReplay::run(note, pinned, laptop());
    // The pinned window is made transparent, not closed, and gets its opacity back when the copy
    // is gone.
    EXPECT_EQ(pinned->windowOpacity(), 0);
    EXPECT_EQ(int(StageWindow::live().size()), before + 1);
    RunLoop::advance(4);
    EXPECT_EQ(pinned->windowOpacity(), 0) << "still writing or on its way back";
    RunLoop::advance(10);
    EXPECT_EQ(pinned->windowOpacity(), 1);
    EXPECT_EQ(int(StageWindow::live().size()), before);
}
