/*
 * Checks the board that holds pinned reminders as a chip on the shelf which unfolds into a column
 * of cards. Pinning adds to an order kept newest first; a click on the chip or showAll() opens
 * windows for as many cards as the screen has slots, and fifteen seconds later they fold again. A
 * card leaves by its badge, by a click elsewhere on it, or by a call, and the next one out of
 * sight takes the free slot. The tests move virtual time on a fake desktop and share one
 * process-wide board, so a guard empties it around each use.
 */
#include "notes/PinBoard.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "stage/Toast.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The board is process-wide: every test starts and ends with it empty.
struct Board {
    // Tests declare this after the clock and the fake desktop, so the board is emptied first at
    // the end, while both still exist.
    Board() { PinBoard::shared().resetForTesting(); }
    ~Board() {
        PinBoard::shared().resetForTesting();
        // The callbacks set by the tests capture local variables, so none may stay on the shared
        // board.
        PinBoard::shared().onComplete = nullptr;
    }
    PinBoard& operator*() { return PinBoard::shared(); }
    PinBoard* operator->() { return &PinBoard::shared(); }
};

// Ids are what the board tells notes apart by, so two notes with the same text are still two
// cards.
Reminder note(const QString& text) {
    return Reminder{.kind = Reminder::Kind::mine, .text = text, .due = RunLoop::now()};
}

void clickChip() {
    // The middle of the chip, which is 150 by 30. There must be a chip, so at least one note has
    // to be pinned.
    PinBoard::shared().chip()->stageView().onClick(QPointF(75, 15));
}

}  // namespace

TEST(PinBoard, PinningFoldsCardsBehindACountingChip) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Board board;
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    const Reminder a = note("bir"), b = note("iki"), c = note("üç");
    for (const Reminder& r : {a, b, c}) {
        board->pin(r);
        ASSERT_NE(board->chip(), nullptr);
        EXPECT_TRUE(board->chip()->isVisible());
    }
    EXPECT_EQ(board->count(), 3);
    EXPECT_EQ(board->order(), (QList<QUuid>{c.id, b.id, a.id})) << "newest first";
    EXPECT_EQ(board->chipText(), "📌 3 not bekliyor");
    EXPECT_EQ(board->chip()->frame(), QRectF(12, 12, 150, 30))
        << "at pinsX on the shelf's baseline";
    for (const QUuid& id : board->order())
        EXPECT_EQ(board->window(id), nullptr) << "folded, no card keeps a window";
    // One signal for each of the three pins. Pinning a note that is already there, further down,
    // must not add a fourth.
    EXPECT_EQ(changed.count(), 3);

    const LayerPtr& pill = board->chip()->root()->sublayers().front();
    EXPECT_NE(pill->animation("pulse"), nullptr) << "the chip pulses at each pin";

    board->pin(c);  // already pinned
    EXPECT_EQ(board->count(), 3);
    EXPECT_EQ(changed.count(), 3);
}

TEST(PinBoard, TheChipUnfoldsNewestFirstForFifteenSeconds) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Board board;
    const Reminder a = note("bir"), b = note("iki"), c = note("üç");
    for (const Reminder& r : {a, b, c}) board->pin(r);

    clickChip();
    EXPECT_TRUE(board->isExpanded());
    EXPECT_EQ(board->chipText(), "Gizle ▾");
    const QList<QUuid> newestFirst{c.id, b.id, a.id};
    for (int i = 0; i < 3; ++i) {
        StageWindow* w = board->window(newestFirst[i]);
        EXPECT_TRUE(w->isVisible()) << i;
        // The first slot begins at 44, 2 pt beyond the chip, which spans 12 to 42. The next ones
        // start at 178.08 and 312.16. The step of 134.08 is less than the window's height of
        // 148.08, so neighbouring windows overlap by 14.
        EXPECT_EQ(w->frame(), QRectF(0, 44 + i * 134.08, 202.8, 148.08)) << i;
        EXPECT_EQ(w->level(), WindowLevel::floating);
    }
    // Stops just short of the limit, then steps over it: 14.9 s is still open and 15.1 s is
    // folded.
    RunLoop::advance(14.9);
    EXPECT_TRUE(board->isExpanded());
    RunLoop::advance(0.2);
    EXPECT_FALSE(board->isExpanded()) << "folds by itself after 15 s";
    EXPECT_EQ(board->windowCount(), 0);
    EXPECT_EQ(board->chipText(), "📌 3 not bekliyor");

    clickChip();
    RunLoop::advance(5);
    clickChip();
    EXPECT_FALSE(board->isExpanded()) << "a second click folds at once";
    board->showAll();
    // This is 16 s after the first unfolding but only 11 s after the last. A timer left over from
    // the first one would have folded the board by now.
    RunLoop::advance(11);
    EXPECT_TRUE(board->isExpanded()) << "a later unfolding restarts the 15 s";
    RunLoop::advance(4.1);
    EXPECT_FALSE(board->isExpanded());
}

// The expected counts fit the height left after the baseline of 12 and another 50, divided by
// 134.08 and cut down, but never less than one. The laptop gives 814 / 134.08 = 6.07, so 6; 312
// gives 250 / 134.08 = 1.86, so 1; and 62 leaves nothing, yet still shows one card.
TEST(PinBoard, SlotsComeFromTheScreensHeight) {
    VirtualTime vt;
    struct Row {
        const char* name;
        double visibleTop;  // the shelf's baseline is at 12
        int fitting;
    } rows[] = {
        {"a laptop", 876, 6},
        {"300 pt above the shelf", 312, 1},
        {"50 pt above the shelf", 62, 1},
        {"two slots", 12 + 50 + 2 * 134.08 + 1, 2},
    };
    for (const Row& r : rows) {
        FakeDesktop desktop({makeScreen({0, 0, 1440, 900}, {0, 0, 1440, r.visibleTop})});
        Board board;
        EXPECT_EQ(board->slotCount(), r.fitting) << r.name;
        QList<Reminder> notes;
        // Seven notes are more than any of these screens can show, so each row also has cards that
        // must stay without a window.
        for (int i = 0; i < 7; ++i) {
            notes << note(QString::number(i));
            board->pin(notes.last());
        }
        board->showAll();
        int shown = 0;
        for (const QUuid& id : board->order()) {
            const StageWindow* w = board->window(id);
            shown += w && w->isVisible();
        }
        EXPECT_EQ(shown, std::min(r.fitting, 7)) << r.name;
        EXPECT_EQ(board->windowCount(), shown) << r.name << ": no window out of sight";
        EXPECT_TRUE(board->window(notes.last().id)->isVisible()) << r.name << ": newest always";
    }
}

TEST(PinBoard, ManyNotesPinInOneLayoutAndOnlyTheShownOnesHaveWindows) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Board board;
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    QList<Reminder> notes;
    for (int i = 0; i < 1000; ++i) notes << note(QString::number(i));

    // The board is shared, so only the growth of this counter says anything about this test.
    const int layouts = board->layoutCount();
    board->pinAll(notes);
    EXPECT_EQ(board->layoutCount(), layouts + 1);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(board->count(), 1000);
    EXPECT_EQ(board->order().front(), notes.last().id) << "as pin() one by one: newest first";
    EXPECT_EQ(board->order().back(), notes.front().id);
    EXPECT_EQ(board->chipText(), "📌 1000 not bekliyor");
    EXPECT_NE(board->chip()->root()->sublayers().front()->animation("pulse"), nullptr);
    EXPECT_EQ(board->windowCount(), 0) << "folded, nothing but the chip is on screen";

    // With nothing new among the ten notes there is neither a layout nor a signal.
    board->pinAll(notes.mid(0, 10));  // all pinned already
    EXPECT_EQ(board->layoutCount(), layouts + 1);
    EXPECT_EQ(changed.count(), 1);

    board->showAll();
    const int fitting = board->slotCount();
    ASSERT_EQ(fitting, 6);
    EXPECT_EQ(board->windowCount(), fitting);
    for (int i = 0; i < fitting; ++i) {
        const StageWindow* w = board->window(board->order()[i]);
        ASSERT_NE(w, nullptr) << i;
        EXPECT_TRUE(w->isVisible()) << i;
        EXPECT_EQ(w->frame(), board->slotFrame(i)) << i;
    }

    // Whichever way a shown card leaves, the next one below comes into sight.
    const QUuid next = board->order()[fitting];
    // A point on the card away from its badge. The card leaves, the seventh in the order becomes
    // the sixth, and so it gets the window in the last slot.
    board->window(board->order()[0])->stageView().onClick(QPointF(40, 40));  // reopened
    ASSERT_NE(board->window(next), nullptr);
    EXPECT_TRUE(board->window(next)->isVisible());
    EXPECT_EQ(board->window(next)->frame(), board->slotFrame(fitting - 1));
    const QUuid after = board->order()[fitting];
    // Takes a card from the middle of the column, where the ones after it have to close the gap.
    board->remove(board->order()[2]);
    ASSERT_NE(board->window(after), nullptr);
    EXPECT_TRUE(board->window(after)->isVisible());
    EXPECT_EQ(board->windowCount(), fitting);

    // Cards out of sight still leave the board, without a window to show.
    const QUuid deep = notes[100].id;
    // The order is newest first, so note 100 stands at index 899 or so, far beyond the six slots.
    board->remove(deep);
    EXPECT_FALSE(board->order().contains(deep));
    QList<QUuid> completed;
    board->onComplete = [&](const QUuid& id) { completed << id; };
    board->complete(notes[200].id);
    EXPECT_EQ(completed, QList<QUuid>{notes[200].id});
    // Four of the 1000 have left: one clicked, two removed and one completed.
    EXPECT_EQ(board->count(), 996);
    EXPECT_EQ(board->windowCount(), fitting);

    // A new card takes the top slot; the one pushed off the column loses its window.
    const QUuid last = board->order()[fitting - 1];
    board->pin(note("yeni"));
    EXPECT_TRUE(board->window(board->order()[0])->isVisible());
    // The column was full, so the new card pushes the one in the last slot out of sight, and its
    // window must go with it.
    EXPECT_EQ(board->window(last), nullptr);
    EXPECT_EQ(board->windowCount(), fitting);

    RunLoop::advance(16);
    EXPECT_FALSE(board->isExpanded());
    EXPECT_EQ(board->windowCount(), 0);
}

// The notes restored at launch are held where they came; taking most of
// them down, in any order, leaves each card with its own note.
TEST(PinBoard, EveryCardKeepsItsNoteWhileOthersLeave) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Board board;
    QList<Reminder> notes;
    for (int i = 0; i < 300; ++i) notes << note(QString::number(i));
    QList<Reminder> given = notes;
    given << notes[7];  // given twice: pinned once
    // Given 301 entries with one id twice, the board must hold 300. A second copy of note 7 would
    // outlive its removal below and spoil the count.
    board->pinAll(given);
    ASSERT_EQ(board->count(), 300);
    for (int i = 0; i < 300; ++i) {
        // Keeps each sixth note, 0 to 294, which makes 50. The three pinned afterwards bring the
        // count to 53.
        if (i % 6 != 0) board->remove(notes[i].id);
    }
    board->pin(note("yeni"));
    board->pinAll({note("bir"), note("iki")});
    ASSERT_EQ(board->count(), 53);
    for (int i = 0; i < 300; ++i) {
        const Reminder* held = board->note(notes[i].id);
        if (i % 6 != 0) {
            EXPECT_EQ(held, nullptr) << i;
        } else {
            ASSERT_NE(held, nullptr) << i;
            // Comparing the text as well as the id shows that lookups still lead to the right card
            // after the many removals between them.
            EXPECT_EQ(held->text, notes[i].text);
        }
    }
    QStringList newest;
    for (int i = 0; i < 3; ++i) newest << board->note(board->order()[i])->text;
    // pinAll pins in the order given, so its last note ends up as the newest.
    EXPECT_EQ(newest, (QStringList{"iki", "bir", "yeni"}));
}

TEST(PinBoard, TheBadgeCompletesAndTheCardReopensElsewhere) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Board board;
    QList<QUuid> completed;
    board->onComplete = [&](const QUuid& id) { completed << id; };
    const Reminder a = note("bir"), b = note("iki");
    board->pin(a);
    board->pin(b);
    board->showAll();

    StageView& view = board->window(b.id)->stageView();
    // The badge's centre, 19 pt in from two edges of the window: 202.8 - 183.8 and 148.08 -
    // 129.08. A point 10 away hits it, while 15 along both axes is about 21.2 away and misses.
    const QPointF badge(183.8, 129.08);
    EXPECT_TRUE(view.hitTest(badge + QPointF(10, 0)));
    EXPECT_TRUE(view.hitTest(QPointF(20, 20))) << "on the card";
    EXPECT_FALSE(view.hitTest(QPointF(5, 5))) << "outside the card passes through";
    EXPECT_FALSE(view.hitTest(badge + QPointF(15, 15)));

    // The click completes the note and takes its window down, so the view reference is not used
    // after this.
    view.onClick(badge + QPointF(0, 10));
    EXPECT_EQ(completed, QList<QUuid>{b.id});
    EXPECT_EQ(board->count(), 1);
    EXPECT_EQ(board->window(b.id), nullptr);
    EXPECT_EQ(board->chipText(), "Gizle ▾");
    // Card a was in the second slot at 178.08 and takes the first one. The board stays unfolded
    // meanwhile.
    EXPECT_EQ(board->window(a.id)->frame().y(), 44) << "the rest moves down";
    RunLoop::advance(1.7);
    ASSERT_NE(Toast::current(), nullptr);
    RunLoop::advance(0.5);  // the crumple's overlay is gone by 2.1 s

    // Anywhere else on the card reopens it: it leaves the board unfinished.
    board->window(a.id)->stageView().onClick(QPointF(40, 40));
    EXPECT_EQ(board->count(), 0);
    // Reopening must not run onComplete, so the count is still the one from the badge.
    EXPECT_EQ(completed.size(), 1);
    EXPECT_EQ(board->chip(), nullptr) << "no chip without cards";
    EXPECT_FALSE(board->isExpanded());
}

TEST(PinBoard, RemoveTakesACardDownAtOnce) {
    VirtualTime vt;
    FakeDesktop desktop({laptop()});
    Board board;
    const Reminder a = note("bir");
    board->pin(a);
    board->remove(QUuid::createUuid());  // not pinned: nothing
    EXPECT_EQ(board->count(), 1);
    board->remove(a.id);
    EXPECT_EQ(board->count(), 0);
    // The board was never unfolded here, so the chip has to go when the last note does even while
    // folded.
    EXPECT_EQ(board->chip(), nullptr);
}

// The tilt follows from the id alone, in steps of 0.012 from -3 to 3, which makes seven values and
// a largest tilt of 0.036.
TEST(PinBoard, TiltIsOneOfSevenStepsAndStable) {
    QSet<double> seen;
    for (int i = 0; i < 200; ++i) {
        const QUuid id = QUuid::createUuid();
        const double t = PinBoard::tilt(id);
        EXPECT_EQ(t, PinBoard::tilt(id));
        EXPECT_LE(std::abs(t), 0.036 + 1e-12);
        EXPECT_NEAR(std::round(t / 0.012) * 0.012, t, 1e-12);
        // Stores the step number and not the tilt, so tiny rounding differences cannot count as
        // further values.
        seen.insert(std::round(t / 0.012));
    }
    // With 200 random ids spread over seven steps, the chance of one step never turning up is
    // negligible.
    EXPECT_EQ(seen.size(), 7);
}
