/*
 * Drives cloud events and reminders through a launched delegate and checks where each ends up:
 * played at once, kept back and replayed, stored, shown as a scene or sealed in the tray. A test
 * hands events to the delegate or adds reminders straight to the store, moves a virtual clock
 * forward, then reads the deferred list, the scenes, the tray and the stores. Each test makes the
 * clock before the delegate, and timed work moves on as the clock is advanced. The stores, the
 * tray, the hub and the shield are process-wide, so some checks compare with what was there
 * before, and leftovers that could fall due later are removed.
 */
#include "ArrivalsFixture.h"
#include "app/AppDelegate.h"
#include "app/Quiet.h"
#include "app/RateLimit.h"
#include "app/Shield.h"
#include "notes/DeliveryPolicy.h"
#include "notes/NoteDeliveryScene.h"
#include "notes/PinBoard.h"
#include "notes/ReadingActions.h"
#include "notes/ReminderStore.h"
#include "notes/SealedTray.h"
#include "notes/SharedDrawer.h"
#include "notes/SharedList.h"
#include "platform/Camera.h"
#include "platform/DataFile.h"
#include "platform/FrontWindow.h"
#include "platform/Json.h"
#include "platform/Microphone.h"
#include "platform/NotificationHub.h"
#include "platform/PowerProfile.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Style = DeliveryPolicy::Style;

// Turns events into their wire names, so that a list of them can be compared with plain literals
// and a failed check prints readable text.
QStringList kinds(const QList<CloudEvent>& events) {
    QStringList result;
    for (const CloudEvent& e : events) result << EventKinds::wire(e.kind);
    return result;
}

}  // namespace

// Each row runs the same script under a different reason to hold. Seven events go in; five are of
// kinds that wait, while the note and the list entry are stored during the hold. Releasing the
// hold must bring the five back in the order received, with a later arrival behind them.
TEST(Arrivals, HeldBackKindsWaitAndReplayInTheirOrderWhenTheHoldEnds) {
    // The hooks take the delegate as an argument because a new one is built for each row, long
    // after this table is filled in.
    struct Row {
        const char* name;
        std::function<void(LaunchedDelegate&)> hold, release;
    };
    const Row rows[] = {
        {"snooze", [](LaunchedDelegate&) { Quiet::snooze(60); },
         [](LaunchedDelegate&) { Quiet::wake(); }},
        {"camera", [](LaunchedDelegate& a) { a.camera->running = true; },
         [](LaunchedDelegate& a) { a.camera->running = false; }},
        {"microphone", [](LaunchedDelegate& a) { a.microphone->running = true; },
         [](LaunchedDelegate& a) { a.microphone->running = false; }},
        {"full screen", [](LaunchedDelegate& a) { a.window->fullScreen = true; },
         [](LaunchedDelegate& a) { a.window->fullScreen = false; }},
        {"simulated meeting", [](LaunchedDelegate&) { Shield::simulated() = true; },
         [](LaunchedDelegate&) { Shield::simulated() = false; }},
    };
    for (const Row& row : rows) {
        VirtualTime vt;
        LaunchedDelegate a;
        a.launch();
        // What plays, in order: clips by their text, direct scenes by the arrival
        // they post as they are received or replayed (not the one of a letter
        // being sealed, nor a scene's own, which comes as it plays).
        QStringList played;
        // The last tray size seen. The arrival handler compares against it to tell a letter being
        // sealed from a direct scene, so it has to be read before the first event goes in.
        int tray = SealedTray::shared().count();
        bool receiving = false;
        // The flag is up just for the duration of the call, so an arrival posted within it is
        // counted and one posted later, while a scene plays as the clock advances, is not.
        auto receive = [&](const char* kind, const QString& text = {}) {
            receiving = true;
            a.receive(kind, text);
            receiving = false;
        };
        auto arrived =
            QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixArrived, [&] {
                // Sealing the note also posts an arrival. The tray has grown by then, so this
                // branch takes in the new size and records nothing; without it the note would show
                // up as played during the hold.
                if (SealedTray::shared().count() != tray) {
                    tray = SealedTray::shared().count();
                } else if (receiving) {
                    played << "arrived";
                }
            });
        // The drawer is shared with earlier rows and tests, so what it already holds is marked as
        // seen. Otherwise the first change signal would report old clips as played.
        QSet<QUuid> seen;
        for (const SharedItem& item : SharedDrawer::shared().items()) seen << item.id;
        auto clip =
            QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, [&] {
                // The signal does not say what changed, so the whole drawer is compared with the
                // ids already seen. Marking an id as it is found keeps a clip from being recorded
                // again at the next signal.
                for (const SharedItem& item : SharedDrawer::shared().items()) {
                    if (seen.contains(item.id)) continue;
                    seen << item.id;
                    played << "clip " + item.text.value_or("");
                }
            });
        RunLoop::advance(1);
        row.hold(a);

        // The row's name is part of the clip text, which keeps the clips of one row apart from
        // those of another in the shared drawer.
        receive("clip", QString(row.name) + " bir");
        receive("heart");
        receive("note", "Toplantıdan sonra ara");  // not held: stored at once
        receive("knock");
        receive("list", "Süt");  // not held either
        receive("clip", QString(row.name) + " iki");
        receive("missYou");
        RunLoop::advance(5);

        // The two clips stay separate entries in their own places; events of the same kind are not
        // merged while they wait.
        EXPECT_EQ(kinds(a.delegate.arrivals().deferred()),
                  (QStringList{"clip", "heart", "knock", "clip", "missYou"}))
            << row.name;
        EXPECT_TRUE(played.isEmpty()) << row.name << ": " << played.join(", ").toStdString();
        EXPECT_TRUE(a.sealed("Toplantıdan sonra ara")) << row.name;
        EXPECT_TRUE(a.stored("Süt")) << row.name;

        // Still held at the next tick: nothing moves.
        RunLoop::advance(25);
        EXPECT_EQ(a.delegate.arrivals().deferred().size(), 5) << row.name;

        // The clock stands at 31 s here (1 + 5 + 25) and moves on to 41 s, so the hold ends after
        // one housekeeping tick and the check below runs before the next.
        row.release(a);
        RunLoop::advance(10);
        // A heart after the hold but before the tick does not wait for it:
        // what waited is replayed at once, and the heart follows.
        receive("goodnight");
        EXPECT_TRUE(a.delegate.arrivals().deferred().isEmpty()) << row.name;
        const QString bir = QString("clip ") + row.name + " bir",
                      iki = QString("clip ") + row.name + " iki";
        // Six events give five entries. Heart and knock both waited between the two clips, but one
        // "arrived" is expected there; the last two belong to missYou and goodnight.
        EXPECT_EQ(played, (QStringList{bir, "arrived", iki, "arrived", "arrived"}))
            << row.name << ": " << played.join(", ").toStdString();

        // Once nothing waits and nothing holds, arrivals play at once.
        QSignalSpy now(&NotificationHub::shared(), &NotificationHub::vendrixArrived);
        // Goes past the local wrapper, since the spy counts the arrival itself. The count is read
        // without advancing the clock, so the arrival has to be posted within the call.
        a.receive("peek");
        EXPECT_EQ(now.count(), 1) << row.name;
        EXPECT_TRUE(a.delegate.arrivals().deferred().isEmpty()) << row.name;
        // Both handlers refer to locals of this row, and the hub outlives them. Left connected,
        // they would run on dead variables as soon as the next row posts a signal.
        QObject::disconnect(arrived);
        QObject::disconnect(clip);
    }
}

// The inner scope ends the first delegate with three events still waiting, and the second one has
// to find them again. The clock is outside that scope, so time runs on from one launch to the
// next.
TEST(Arrivals, HeldBackEventsOutliveAQuitAndReplayAfterTheNextLaunch) {
    VirtualTime vt;
    QList<CloudEvent> held;
    {
        LaunchedDelegate a;
        a.launch();
        Shield::simulated() = true;
        CloudPayload withPhoto{.text = "Aç bakalım"};
        a.delegate.arrivals().receive(a.event("clip", {.text = "https://example.org/tarif"}));
        a.delegate.arrivals().receive(a.event("knock", {.text = "Kapıyı aç"}));
        // The photo path is set on the event itself and not in the payload, so the comparison
        // after the relaunch also covers a field outside the payload.
        CloudEvent surprise = a.event("surprise", withPhoto);
        surprise.photoPath = "C0/1.jpg";
        a.delegate.arrivals().receive(surprise);
        // Copied before the delegate goes away, as the yardstick for what the next launch reads
        // back. The size check matters: two empty lists would compare equal and prove nothing.
        held = a.delegate.arrivals().deferred();
        ASSERT_EQ(held.size(), 3);
    }  // the program quits during the meeting

    LaunchedDelegate b(false);  // the next launch, the meeting over
    b.launch();
    // Compares whole events, not just kinds, and does so before the clock moves, so the waiting
    // list has to be restored by the launch itself.
    EXPECT_EQ(b.delegate.arrivals().deferred(), held);
    RunLoop::advance(30);
    EXPECT_TRUE(b.delegate.arrivals().deferred().isEmpty());
    EXPECT_EQ(SharedDrawer::shared().items().first().text.value_or("").toStdString(),
              "https://example.org/tarif");
    // The stored copy has to go once everything is replayed; if it stayed, a further launch could
    // replay the same events again.
    EXPECT_FALSE(QFile::exists(Storage::file("held-back")));
}

// The notes come at 0, 10, 20, 30 and 40 s, far inside the hour that the limit looks back on. Four
// scenes play in full under this setting and the fifth note goes to the tray without a scene.
TEST(Arrivals, FivePartnerNotesWithinAMinuteUnderShowGiveFourFullDeliveriesAndOneLetter) {
    VirtualTime vt;
    LaunchedDelegate a;
    DeliveryPolicy::setAnimation(AnimationStyle::show);
    a.launch();
    for (int i = 1; i <= 5; ++i) {
        a.receive("note", QString("Not %1").arg(i));
        RunLoop::advance(10);
    }
    RunLoop::advance(10);
    EXPECT_EQ(a.styles(), (QList<Style>{Style::full, Style::full, Style::full, Style::full}));
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(a.sealed(QString("Not %1").arg(i))) << i;
    EXPECT_TRUE(a.sealed("Not 5"));
    // A sealed letter is not counted: the limit is still the four shown.
    EXPECT_TRUE(RateLimit::exceeded());
}

// The first note plays in full and later ones are quick until two hours have passed since that
// full one. Each round adds 5 s, so the notes come at 0, 605, 6010, 7315 and 7380 s. The fourth is
// full because 7315 is past 7200, although a quick one played only 1305 s earlier: the time runs
// from the last full delivery, not from the last delivery.
TEST(Arrivals, BalancedGivesFullThenQuickForTwoHours) {
    VirtualTime vt;
    LaunchedDelegate a;
    a.launch();
    struct Step {
        double after;  // seconds since the previous note
        Style style;
    };
    // The gaps also keep the notes under the hourly limit. At 7380 s the past hour holds just the
    // notes from 6010 and 7315 s, so none is sealed and each one has a style to compare.
    const Step steps[] = {{0, Style::full},
                          {600, Style::quick},
                          {5400, Style::quick},
                          {1300, Style::full},
                          {60, Style::quick}};
    QList<Style> expected;
    int i = 0;
    for (const Step& step : steps) {
        RunLoop::advance(step.after);
        a.receive("note", QString("Not %1").arg(++i));
        // Gives the delivery time to start its scene before the next step; the style is read from
        // the scenes at the end.
        RunLoop::advance(5);
        expected << step.style;
    }
    EXPECT_EQ(a.styles(), expected);
}

// Partner notes and an own reminder go in under the same setting, and the kind decides: a note and
// a reply both go to the tray, the own reminder gets the one scene.
TEST(Arrivals, AlwaysSealedSealsEveryPartnerNoteWhileOwnRemindersAreShown) {
    VirtualTime vt;
    LaunchedDelegate a;
    Shield::setAlwaysSeal(true);
    a.launch();
    RunLoop::advance(1);
    a.receive("note", "Mühürlü bir");
    a.receive("reply", "Mühürlü iki");
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::mine, .text = "Su iç", .due = RunLoop::now()});
    RunLoop::advance(5);

    // Sealing everything is not a hold. If it counted as one, the own reminder would wait as it
    // does while the camera runs.
    EXPECT_FALSE(Arrivals::holdDeliveries());
    EXPECT_TRUE(a.sealed("Mühürlü bir"));
    EXPECT_TRUE(a.sealed("Mühürlü iki"));
    ASSERT_EQ(a.scenes.size(), 1);
    EXPECT_EQ(a.scenes[0]->reminder().text, "Su iç");
    EXPECT_FALSE(a.sealed("Su iç"));
}

// The same busy signal has two outcomes. A partner note is sealed at once and stays a letter,
// while an own reminder remains undelivered in the store and is shown after the signal drops.
TEST(Arrivals, WhileBusyPartnerNotesAreSealedAndOwnRemindersWaitForTheShieldToDrop) {
    VirtualTime vt;
    LaunchedDelegate a;
    a.launch();
    RunLoop::advance(1);
    a.camera->running = true;
    a.receive("note", "Görüşmen bitince yaz");
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::mine, .text = "Toplantı notu", .due = RunLoop::now()});
    RunLoop::advance(5);
    EXPECT_TRUE(Arrivals::holdDeliveries());
    EXPECT_TRUE(a.sealed("Görüşmen bitince yaz"));
    EXPECT_FALSE(a.stored("Toplantı notu")->delivered);
    EXPECT_TRUE(a.scenes.isEmpty());

    // The store looks again within 15 s of the camera going off.
    a.camera->running = false;
    RunLoop::advance(15);
    ASSERT_EQ(a.scenes.size(), 1);
    EXPECT_EQ(a.scenes[0]->reminder().text, "Toplantı notu");
}

// Own reminders use up the hourly limit just as partner notes do. Four go in at 1, 61, 121 and 181
// s; at 241 s the limit is full, so a partner note is sealed and a fifth own reminder waits for
// room.
TEST(Arrivals, TheFifthNoteWithinAnHourIsSealedOrWaits) {
    VirtualTime vt;
    LaunchedDelegate a;
    a.launch();
    RunLoop::advance(1);
    ReminderStore& store = ReminderStore::shared();
    for (int i = 1; i <= 4; ++i) {
        store.add(Reminder{.kind = Reminder::Kind::mine,
                           .text = QString("Kendi %1").arg(i),
                           .due = RunLoop::now()});
        RunLoop::advance(60);
    }
    a.receive("note", "Beşinci");
    store.add(Reminder{.kind = Reminder::Kind::mine, .text = "Altıncı", .due = RunLoop::now()});
    RunLoop::advance(5);
    EXPECT_EQ(a.scenes.size(), 4);
    EXPECT_TRUE(a.sealed("Beşinci"));
    EXPECT_FALSE(a.stored("Altıncı")->delivered);

    // The first delivery (at 1.8 s) turns an hour old; the own reminder goes then.
    RunLoop::advance(3600 - 4 * 60 - 5 + 20);
    ASSERT_EQ(a.scenes.size(), 5);
    EXPECT_EQ(a.scenes[4]->reminder().text, "Altıncı");
}

// The reminders go straight into the store after the delegate that set it up has been destroyed.
// Sealing and counting must therefore still work without a live arrival path.
TEST(Arrivals, PartnerNotesDueAfterTheLaunchHasGoneAreStillSealedOrCounted) {
    VirtualTime vt;
    LaunchedDelegate idle;  // the busy signals stay fakes throughout
    for (const bool alwaysSeal : {false, true}) {
        SCOPED_TRACE(alwaysSeal ? "always sealed" : "shown");
        {
            AppDelegate gone({"zinvo", "--cloud-test"});
            gone.setupNotes(true);
        }  // the store outlives the launch's arrival path
        Shield::setAlwaysSeal(alwaysSeal);
        QList<QUuid> ids;
        // Adds exactly as many as the limit allows, so in the unsealed pass all are delivered and
        // the limit is just reached, while in the sealed pass it stays untouched.
        for (int i = 1; i <= RateLimit::perHour; ++i) {
            const Reminder r{.kind = Reminder::Kind::partner,
                             .text = QString("Sonra %1").arg(i),
                             .due = RunLoop::now()};
            ReminderStore::shared().add(r);
            ids << r.id;
        }
        RunLoop::advance(5);
        for (const QUuid& id : ids) {
            EXPECT_EQ(SealedTray::shared().order().contains(id), alwaysSeal);
        }
        EXPECT_EQ(RateLimit::exceeded(), !alwaysSeal) << "only the unsealed count";
        Shield::setAlwaysSeal(false);
        // The first pass leaves the limit reached. Without the reset the second pass would start
        // with it used up and its check that sealed notes do not count would fail.
        RateLimit::reset();
    }
}

// Each row is one event and a check of what it left behind. Four rows store a reminder and three
// lack something they need, so the store has to grow by exactly four.
TEST(Arrivals, EventsReachTheirStoresAndNothingElse) {
    VirtualTime vt;
    LaunchedDelegate a;
    a.launch();
    RunLoop::advance(1);
    ReminderStore& store = ReminderStore::shared();
    const QUuid listID = Json::newUuid();

    struct Row {
        const char* name;
        CloudEvent event;
        std::function<void()> check;
    };
    // Taken before the first event, because the shared store may already hold notes of other
    // tests.
    const int before = int(store.items().size());
    const Row rows[] = {
        {"a handwritten note",
         a.event("note", {.text = "Çizdim",
                          .strokes = QList<Stroke>{{{{1, 2}, {3, 4}}, {0, 0.1}}},
                          .canvas = QSizeF(364, 170)}),
         [&] {
             // A failed assertion leaves just this lambda, which keeps the line after it from
             // reading an empty result; the loop then goes on with the next row.
             auto r = a.stored("Çizdim");
             ASSERT_TRUE(r);
             EXPECT_EQ(r->kind, Reminder::Kind::partner);
             EXPECT_EQ(r->canvas, QSizeF(364, 170));
             EXPECT_EQ(r->strokes->size(), 1);
         }},
        {"a reply", a.event("reply", {.text = "Ben de"}),
         [&] { EXPECT_EQ(a.stored("Ben de")->kind, Reminder::Kind::partner); }},
        {"a list entry under its id",
         a.event("list", {.text = "Ekmek", .ref = Json::uuidText(listID)}),
         [&] {
             EXPECT_EQ(a.stored("Ekmek")->listItemID, listID);
             EXPECT_EQ(a.stored("Ekmek")->kind, Reminder::Kind::list);
         }},
        {"a list entry whose ref is no id", a.event("list", {.text = "Peynir", .ref = "abc"}),
         [&] {
             // "abc" cannot serve as an id, yet the entry is kept. Whatever id it gets has to be
             // the same in the notice and in the shared list, or ticking the notice would not find
             // its entry.
             auto r = a.stored("Peynir");
             ASSERT_TRUE(r && r->listItemID);
             bool inList = false;
             for (const ListItem& item : SharedList::shared().items()) {
                 inList = inList || (item.id == *r->listItemID && item.text == "Peynir");
             }
             EXPECT_TRUE(inList);
         }},
        {"a list event without text", a.event("list", {.ref = Json::uuidText(Json::newUuid())}),
         [] {}},
        {"a voice note without attachment", a.event("voice", {.seconds = 12}), [] {}},
        {"a character event without ref", a.event("character"), [] {}},
    };
    for (const Row& row : rows) {
        a.delegate.arrivals().receive(row.event);
        RunLoop::advance(ArrivalGate::kRunPause);  // a list entry's card waits for its batch
        row.check();
    }
    EXPECT_EQ(int(store.items().size()), before + 4);
    EXPECT_TRUE(a.delegate.arrivals().deferred().isEmpty());
}

// Five sends close together form one run and leave three notices: the repeated id adds none, and
// neither does the entry removed in time. Each notice carries the id of its own entry, which
// ticking relies on.
TEST(Arrivals, EachListEntryOfARunGetsANoticeThatTicksOnlyItsOwnEntry) {
    VirtualTime vt;
    LaunchedDelegate a;
    a.launch();
    RunLoop::advance(1);
    SharedList& list = SharedList::shared();
    const QStringList texts{"Süt", "Ekmek", "Yumurta"};
    QHash<QString, QUuid> ids;
    for (const QString& text : texts) ids[text] = Json::newUuid();
    const QUuid gone = Json::newUuid();

    // One run: the three entries, Ekmek sent twice, and one the user removed
    // before the run closed.
    auto send = [&](const QString& text, const QUuid& id) {
        a.delegate.arrivals().receive(a.event("list", {.text = text, .ref = Json::uuidText(id)}));
        RunLoop::advance(0.3);
    };
    for (const QString& text : texts) send(text, ids[text]);
    send("Ekmek", ids["Ekmek"]);
    send("Peynir", gone);
    list.remove(gone);
    RunLoop::advance(ArrivalGate::kRunPause);

    QList<Reminder> notices;
    for (const Reminder& r : ReminderStore::shared().items()) {
        if (r.kind == Reminder::Kind::list) notices << r;
    }
    ASSERT_EQ(notices.size(), 3);
    // The repeated Ekmek keeps its first place, so the notices follow the order in which the texts
    // were first sent.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(notices[i].text, texts[i]);
        EXPECT_EQ(notices[i].listItemID, ids[texts[i]]) << texts[i].toStdString();
    }

    // "Aldım" on the middle one ticks Ekmek and leaves the others open.
    ReadingActions(notices[1]).check();
    // Looks the entry up by id, not by text. A missing entry is reported as a failure of its own,
    // since the returned false alone would pass for an open entry.
    auto done = [&](const QString& text) {
        for (const ListItem& item : list.items()) {
            if (item.id == ids[text]) return item.done;
        }
        ADD_FAILURE() << text.toStdString() << " left the list";
        return false;
    };
    EXPECT_TRUE(done("Ekmek"));
    EXPECT_FALSE(done("Süt"));
    EXPECT_FALSE(done("Yumurta"));
    ReadingActions(notices[2]).check();
    EXPECT_TRUE(done("Yumurta"));
    EXPECT_FALSE(done("Süt"));
}

// Writes the store's file by hand before the launch, with one note for each state, and checks
// where each turns up. Delivered and open goes to the board, sealed goes to the tray, and the
// finished and the future ones go to neither.
TEST(Arrivals, OpenNotesAndSealedLettersComeBackAtLaunch) {
    VirtualTime vt;
    LaunchedDelegate a;
    const QDateTime past = RunLoop::now().addSecs(-3600);
    const Reminder pinned{
        .kind = Reminder::Kind::mine, .text = "Açık", .due = past, .delivered = true};
    const Reminder letter{.kind = Reminder::Kind::partner,
                          .text = "Mühürlü",
                          .due = past,
                          .delivered = true,
                          .sealed = true};
    const Reminder done{.kind = Reminder::Kind::partner,
                        .text = "Bitti",
                        .due = past,
                        .delivered = true,
                        .done = true};
    const Reminder coming{
        .kind = Reminder::Kind::mine, .text = "Sonra", .due = RunLoop::now().addSecs(3600)};
    DataFile::flush();
    // QSaveFile puts the new content in place at commit, so the launch would not find these four
    // notes if the commit were left out.
    QSaveFile file(ReminderStore::shared().filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Json::serialize(Reminder::toJson({pinned, letter, done, coming})));
    ASSERT_TRUE(file.commit());

    // The board is shared, so the check is for one more pin than before and not for a total.
    const int pins = PinBoard::shared().count();
    a.launch(false);
    EXPECT_EQ(PinBoard::shared().count(), pins + 1);
    EXPECT_TRUE(SealedTray::shared().order().contains(letter.id));
    EXPECT_FALSE(SealedTray::shared().order().contains(pinned.id));
    EXPECT_FALSE(SealedTray::shared().order().contains(done.id));
    EXPECT_FALSE(SealedTray::shared().order().contains(coming.id));
    PinBoard::shared().remove(pinned.id);
    ReminderStore::shared().remove(coming.id);  // it would fall due in a later test
}
