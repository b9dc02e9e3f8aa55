/*
 * Plays the knocking scene under virtual time and follows its note from the constructor to the
 * reminder store. A note is either opened by a click on the character or sealed into the tray when
 * nobody clicks in time, and the first test shows that both ways store and announce it exactly
 * once. The other tests cover a scene with a blank note, which is shorter and takes no clicks, and
 * the rings drawn at each knock.
 */
#include "SceneRun.h"
#include "notes/KnockedNote.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "platform/NotificationHub.h"
#include "stage/KnockScene.h"
#include "stage/Puppet.h"
#include "support/FakeDesktop.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Returns every match and not just the first, so that a note stored twice shows up as a size of 2.
QList<Reminder> withText(const QString& text) {
    QList<Reminder> found;
    for (const Reminder& r : ReminderStore::shared().items())
        if (r.text == text) found << r;
    return found;
}

// The middle of the character in its window's view.
QPointF character(KnockScene& scene) {
    return scene.puppet()->holder()->frame().center();
}

}  // namespace

TEST(KnockScene, TheNoteReachesTheStoreOnceWhetherClickedOrNotOrClickedAtTheLastMoment) {
    struct Row {
        const char* name;
        std::optional<double> clickAt;
        bool sealed;
        double end;
    };
    // An accepted click ends the scene 0.7 s later, even past the usual end: 9.99 gives 10.69.
    // Without one the scene ends at 10.5. The click at 10.2 comes after the sealing, so it changes
    // neither the result nor the end time.
    const Row rows[] = {
        {"clicked during the knocks", 1.0, false, 1.7},
        {"clicked at 4 s", 4.0, false, 4.7},
        {"not clicked", std::nullopt, true, 10.5},
        {"clicked at the last moment", 9.99, false, 10.69},
        {"clicked just after the seal", 10.2, true, 10.5},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VirtualTime vt;
        FakeDesktop desk({laptop()});
        // The number makes each row's text unique. The store is shared by the rows, and withText
        // would otherwise find the notes of earlier ones.
        const QString note = QString("Kapıyı aç, geldim %1").arg(++n);
        const QDateTime started = RunLoop::now();
        const int tray = SealedTray::shared().count();
        // The spy has to exist before the scene starts, as it counts only signals sent after its
        // creation.
        QSignalSpy arrived(&NotificationHub::shared(), &NotificationHub::vendrixArrived);

        SceneRun run(std::make_shared<KnockScene>("  " + note + "\n", KnockedNote::handOff));
        auto& scene = run.scene<KnockScene>();
        EXPECT_EQ(scene.note(), note) << "trimmed";
        ASSERT_EQ(run.windows.size(), 1);
        EXPECT_TRUE(run.windows[0].clickable);

        const QRectF window = run.windows[0].frame;
        // A click beside the character, still in the window, is not taken.
        run.runUntil(0.9);
        click(scene.window()->stageView(), QPointF(3, window.height() - 3));
        EXPECT_FALSE(scene.opened());

        // The envelope is out by 2.05 s, so clicks before 2 s must be made ahead of that check and
        // the others after it.
        const bool early = row.clickAt && *row.clickAt < 2;
        if (early) {
            run.runUntil(*row.clickAt);
            click(scene.window()->stageView(), character(scene));
        }
        // The envelope and the toast 12 pt above the character's head,
        // unless the note was opened already.
        Toast::show("", QPointF(), laptop());
        // The toast shown just above serves as a marker. If the scene puts up its own, current()
        // returns another pointer; after an early click the marker is still there at 2.05 s.
        const StageWindow* other = Toast::current();
        run.runUntil(2.05);
        EXPECT_EQ(scene.puppet()->pose(), early ? Pose::knock : Pose::envelope);
        EXPECT_EQ(Toast::current() != other, !early);
        if (!early) {
            const double sh = scene.puppet()->size().height();
            EXPECT_NEAR(Toast::current()->frame().center().x(), window.center().x(), 1);
            // The head is taken to be at 0.8 of the puppet's height, measured upwards from the
            // window's lower edge.
            EXPECT_NEAR(Toast::current()->frame().y(), window.y() + 0.8 * sh + 12, 0.01);
        }
        if (row.clickAt && !early) {
            run.runUntil(*row.clickAt);
            click(scene.window()->stageView(), character(scene));
        }
        run.runUntil(15);

        const QList<Reminder> stored = withText(note);
        ASSERT_EQ(stored.size(), 1) << "stored exactly once";
        const Reminder& r = stored[0];
        EXPECT_EQ(r.kind, Reminder::Kind::partner);
        EXPECT_TRUE(r.delivered);
        // An opened note is read on its card, which may have put it away by now.
        if (row.sealed) {
            EXPECT_FALSE(r.done);
        }
        // The due time is the moment the scene was created, not the moment the note was opened or
        // sealed.
        EXPECT_EQ(r.due, started);
        EXPECT_EQ(r.sealed.value_or(false), row.sealed);
        EXPECT_EQ(SealedTray::shared().count(), tray + (row.sealed ? 1 : 0));
        EXPECT_EQ(SealedTray::shared().order().contains(r.id), row.sealed);
        // The card opening and the sealing each announce the note once.
        EXPECT_EQ(arrived.count(), 1);

        EXPECT_EQ(run.completions, 1);
        EXPECT_NEAR(run.completedAt, row.end, 0.015);
        EXPECT_NEAR(run.windows[0].goneAt, row.end, 0.015);
        // An opened note's card pops out of the envelope.
        EXPECT_EQ(run.soundNames().count("Tink"), 3);
        EXPECT_EQ(run.soundNames().count("Pop"), row.sealed ? 0 : 1);
    }
}

TEST(KnockScene, WithoutANoteTheWindowTakesNoClickAndNothingIsStored) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    const int stored = int(ReminderStore::shared().items().size());
    // Three spaces trim to an empty note, which the scene treats as no note.
    SceneRun run(std::make_shared<KnockScene>("   "));
    auto& scene = run.scene<KnockScene>();
    run.runUntil(2.1);
    EXPECT_FALSE(run.windows[0].clickable);
    EXPECT_FALSE(scene.window()->stageView().hitTest(character(scene)));
    EXPECT_EQ(scene.puppet()->pose(), Pose::knock) << "no envelope";
    // Runs past 10.5 s, when a scene with an unopened note would have ended, to show that nothing
    // is stored later either.
    run.runUntil(12);
    EXPECT_EQ(int(ReminderStore::shared().items().size()), stored);
    EXPECT_NEAR(run.completedAt, 3.0, 0.015);
}

TEST(KnockScene, EachKnockRipplesOnTheFist) {
    VirtualTime vt;
    FakeDesktop desk({laptop()});
    SceneRun run(std::make_shared<KnockScene>());
    auto& scene = run.scene<KnockScene>();
    const Layer& root = *scene.window()->root();
    const QSizeF size = scene.puppet()->size();
    // The fist is a quarter of the puppet's width right of the window's middle and at 0.35 of its
    // height.
    const QPointF fist(scene.window()->frame().width() / 2 + 0.25 * size.width(),
                       0.35 * size.height());
    // Two rings per knock, each gone 0.75 s after its start.
    struct Probe {
        double at;
        int rings;
    };
    // The probes lie between the knocks. At 1.52 s the first pair, started after 0.79 s, has not
    // yet lived its 0.75 s, so all three pairs are present at once.
    for (const Probe& p :
         {Probe{0.79, 0}, Probe{0.85, 2}, Probe{1.1, 4}, Probe{1.52, 6}, Probe{2.4, 0}}) {
        run.runUntil(p.at);
        int rings = 0;
        for (const LayerPtr& l : root.sublayers()) {
            // Rings are counted as the root's direct Shape sublayers, so another Shape added there
            // would break both the count and the position check.
            if (l->kind() != LayerKind::Shape) continue;
            ++rings;
            EXPECT_EQ(l->position(), fist);
        }
        EXPECT_EQ(rings, p.rings) << p.at;
    }
}
