/*
 * Follows sealed letters through the tray on virtual time: added, shown as a row of envelope
 * windows, opened, read and answered. Adding marks the stored letter as sealed and announces it.
 * Opening takes the envelope off the row at once, slides the others together, and brings up the
 * letter only when the envelope has finished opening; until that letter is done with, no other
 * opens. Several tests work on the shared tray, and its letters are looked up in the shared store
 * by id.
 */
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/NotificationHub.h"
#include "support/FakeDesktop.h"
#include "support/SendStates.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Stores the letter as well as returning it, because the tray opens only what the store still has.
// The returned copy doesn't follow later changes, so tests read the sealed flag back from the
// store.
Reminder letter(const QString& text) {
    Reminder r{.kind = Reminder::Kind::partner, .text = text, .due = RunLoop::now()};
    r.delivered = true;
    ReminderStore::shared().add(r);
    return r;
}

// Calls the click handler directly at about the middle of the 114 by 81 window. The letter must be
// one of those shown, since letters beyond the limit have no window.
void clickEnvelope(SealedTray& tray, const QUuid& id) {
    tray.window(id)->stageView().onClick(QPointF(57, 40));
}

}  // namespace

TEST(SealedTray, RowWidthIs108PerShownEnvelopePlus6) {
    VirtualTime vt;
    SealedTray tray;
    // One envelope gives 108 + 6 = 114 and three give 330. Five still give 330, as the row stops
    // growing, and an empty tray is 0 wide, not 6. The tray is kept from row to row, so the letter
    // counts must not go down.
    const std::pair<int, double> rows[] = {{0, 0}, {1, 114}, {2, 222}, {3, 330}, {5, 330}};
    int added = 0;
    for (auto [letters, width] : rows) {
        while (added < letters) {
            tray.add(Reminder{.kind = Reminder::Kind::partner, .due = RunLoop::now()});
            ++added;
        }
        EXPECT_EQ(tray.count(), letters);
        EXPECT_DOUBLE_EQ(tray.rowWidth(), width) << letters << " letters";
    }
}

TEST(SealedTray, AddSealsTheStoredLetterOnceAndAnnouncesIt) {
    VirtualTime vt;
    Reminder letter{.kind = Reminder::Kind::partner, .text = "Mühürlü", .due = RunLoop::now()};
    ReminderStore::shared().add(letter);
    // The spies start after the letter is stored, so what the store itself announces for that is
    // not counted.
    QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);

    SealedTray tray;
    tray.add(letter);
    tray.restore(letter);  // already on the tray: ignored

    EXPECT_EQ(tray.count(), 1);
    EXPECT_EQ(ReminderStore::shared().reminder(letter.id)->sealed, true);
    EXPECT_EQ(arrived.count(), 1);
    EXPECT_GE(changed.count(), 1);
    ReminderStore::shared().remove(letter.id);
}

TEST(SealedTray, EnvelopesStandInARowAndCloseUpWhenOneIsOpened) {
    VirtualTime vt;
    const KnownPair pair;  // the reply goes
    FakeDesktop desktop({laptop()});
    SealedTray& tray = SealedTray::shared();
    const Reminder a = letter("bir"), b = letter("iki"), c = letter("üç");
    for (const Reminder& r : {a, b, c}) tray.add(r);

    // The shelf starts 12 pt in from the left and bottom of the laptop.
    for (int i = 0; i < 3; ++i) {
        StageWindow* w = tray.window(tray.order()[i]);
        // The left edges are 12, 120 and 228. Each window is 114 wide on a step of 108, so
        // neighbours overlap by 6.
        EXPECT_EQ(w->frame(), QRectF(12 + 108 * i, 12 - 8, 114, 81)) << i;
        EXPECT_EQ(w->level(), WindowLevel::floating);
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_DOUBLE_EQ(tray.rowWidth(), 330);

    clickEnvelope(tray, b.id);
    EXPECT_EQ(tray.order(), (QList<QUuid>{a.id, c.id}));
    // The third envelope moves from 228 to 120: strictly between the two after 0.1 s, and in place
    // after 0.3 s.
    RunLoop::advance(0.1);
    EXPECT_GT(tray.window(c.id)->frame().x(), 12 + 108) << "on its way";
    EXPECT_LT(tray.window(c.id)->frame().x(), 12 + 216);
    RunLoop::advance(0.2);
    EXPECT_EQ(tray.window(c.id)->frame().x(), 12 + 108) << "the right one slides into its slot";
    EXPECT_DOUBLE_EQ(tray.rowWidth(), 222);
    EXPECT_EQ(ReminderStore::shared().reminder(b.id)->sealed, false);

    // This makes 1.5 s since the click, with the letter not yet up; at 1.7 s it must be.
    RunLoop::advance(1.2);
    EXPECT_EQ(tray.reading(), nullptr) << "the envelope is still opening";
    RunLoop::advance(0.2);
    ASSERT_NE(tray.reading(), nullptr);
    EXPECT_EQ(tray.reading()->reminder().id, b.id);
    // While it is read, no other envelope opens.
    clickEnvelope(tray, a.id);
    EXPECT_EQ(tray.count(), 2);

    tray.reading()->sendReply("");  // not replying: nothing
    tray.reading()->startReply();
    tray.reading()->sendReply("tamam");
    RunLoop::advance(1);
    EXPECT_EQ(tray.reading(), nullptr);
    tray.openNext();
    EXPECT_EQ(tray.order(), (QList<QUuid>{c.id})) << "the leftmost opens next";
}

TEST(SealedTray, OpensOnlyLettersItAndTheStoreKnow) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    SealedTray& tray = SealedTray::shared();
    const Reminder a = letter("silinecek");
    tray.add(a);
    // An id the tray never had is ignored. The next open has the opposite gap, an envelope whose
    // letter is gone from the store.
    tray.open(QUuid::createUuid());
    ReminderStore::shared().remove(a.id);
    tray.open(a.id);
    EXPECT_EQ(tray.count(), 1) << "a letter the store forgot stays where it is";

    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    tray.remove(a.id);
    EXPECT_EQ(tray.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(tray.ticking()) << "no timer once the tray is empty";
    // Removing it again finds nothing and announces nothing, so the count of changes stays at 1.
    tray.remove(a.id);
    EXPECT_EQ(changed.count(), 1);
}

TEST(SealedTray, EnvelopesWiggleEveryFifthTickUnlessTheShieldIsUp) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    SealedTray& tray = SealedTray::shared();
    bool busy = true;
    tray.shieldActive = [&busy] { return busy; };
    const Reminder a = letter("sallan");
    tray.add(a);
    ASSERT_TRUE(tray.ticking());
    const LayerPtr envelope = tray.window(a.id)->root()->sublayers().front();

    // A tick comes every 4 s, and the extra 0.1 s puts the check just past the fifth. That tick
    // would wiggle, but the shield holds it back while the counting goes on. So the next wiggle is
    // due at tick 10, at 40 s.
    RunLoop::advance(4 * 5 + 0.1);
    EXPECT_EQ(tray.wiggleTick(), 5);
    EXPECT_EQ(envelope->animation("wiggle"), nullptr) << "busy: still";

    busy = false;
    RunLoop::advance(4 * 4);
    EXPECT_EQ(envelope->animation("wiggle"), nullptr) << "ticks 6 to 9";
    RunLoop::advance(4);
    EXPECT_NE(envelope->animation("wiggle"), nullptr) << "tick 10";

    tray.open(a.id);
    EXPECT_FALSE(tray.ticking());
    const Reminder b = letter("yeni");
    tray.add(b);
    EXPECT_TRUE(tray.ticking()) << "the next letter starts a new timer";
}

TEST(SealedTray, AFloodOfLettersShowsAFewEnvelopesAndTheNextTakesAFreedPlace) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    SealedTray& tray = SealedTray::shared();
    QList<Reminder> letters;
    for (int i = 0; i < 40; ++i) letters << letter(QString::number(i));
    for (const Reminder& r : letters) tray.add(r);

    EXPECT_EQ(tray.count(), 40);
    for (int i = 0; i < 40; ++i) {
        // Letters past the limit get no window, but they are counted and sealed like the others.
        EXPECT_EQ(tray.window(letters[i].id) != nullptr, i < SealedTray::kMostShown) << i;
        EXPECT_TRUE(ReminderStore::shared().reminder(letters[i].id)->sealed.value_or(false)) << i;
    }

    clickEnvelope(tray, letters[0].id);
    RunLoop::advance(0.3);
    // With letter 0 opened, letters 1 to kMostShown fill the row. The first one that had been
    // waiting therefore stands in the last slot, and the one after it still waits.
    const QUuid next = letters[SealedTray::kMostShown].id;
    ASSERT_NE(tray.window(next), nullptr);
    EXPECT_EQ(tray.window(next)->frame(), tray.slotFrame(SealedTray::kMostShown - 1));
    EXPECT_TRUE(tray.window(next)->isVisible());
    EXPECT_EQ(tray.window(letters[SealedTray::kMostShown + 1].id), nullptr);

    RunLoop::advance(2);
    ASSERT_NE(tray.reading(), nullptr);
    tray.reading()->startReply();
    tray.reading()->sendReply("tamam");
    RunLoop::advance(1);
    // The tray and the store outlive the test, so its 40 letters are taken out of both. Letter 0
    // has already left the tray, where removing it again does nothing.
    for (const Reminder& r : letters) {
        tray.remove(r.id);
        ReminderStore::shared().remove(r.id);
    }
    EXPECT_EQ(tray.count(), 0);
}
