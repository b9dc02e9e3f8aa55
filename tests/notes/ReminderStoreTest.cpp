/*
 * Drives a ReminderStore through delivery, expiry, repetition, purging and saving on a virtual
 * clock, so that hours pass without waiting. A VirtualTime is made before the store that runs on
 * it; items are added, RunLoop::advance fires the checks that fall within the span, and the
 * assertions read the store's list, what its hooks recorded, or the file. The store asks
 * holdDeliveries and reports through deliver, expire and checked. Tests of the saved file share
 * one folder, so they clear what earlier ones left, and DataFile::flush puts saves on disk before
 * a file is inspected directly.
 */
#include "notes/ReminderStore.h"
#include "platform/DataFile.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Storage.h"
#include "support/DamagedFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <ctime>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// A store on the test file, started empty, whose hooks record what they see.
struct Fixture {
    ReminderStore store;
    // The hold hook reads this through the captured pointer, so flipping it in mid-test takes
    // effect the next time the store asks.
    bool hold = false;
    QList<Reminder> delivered;
    QList<QUuid> expired;
    // Deliveries and expiries in one list, which shows their order relative to one another; the
    // two lists above cannot.
    QStringList events;

    // The hooks are set and the test store chosen before start(), which reads the file and begins
    // the checks. The lambdas capture this, so a Fixture has to stay where it was built: a copy's
    // hooks would still record into the original.
    Fixture() {
        store.useTestStore();
        store.holdDeliveries = [this] { return hold; };
        store.deliver = [this](const Reminder& r) {
            // The store has already marked it delivered when the hook runs.
            EXPECT_TRUE(r.delivered);
            EXPECT_TRUE(store.reminder(r.id)->delivered);
            delivered.append(r);
            events << "deliver " + r.text;
        };
        // The item must still be in the store while this hook runs, since the lookup below is
        // dereferenced to get its text.
        store.expire = [this](const QUuid& id) {
            expired.append(id);
            events << "expire " + store.reminder(id)->text;
        };
        store.start();
    }

    // Takes dueIn in seconds from the virtual now, fractions included: 0.2 becomes 200 ms. The id
    // exists as soon as the Reminder is built and the store keeps it, so callers can look the item
    // up by the id of the returned copy.
    Reminder add(Reminder::Kind kind, const QString& text, double dueIn) {
        Reminder r{
            .kind = kind, .text = text, .due = RunLoop::now().addMSecs(qint64(dueIn * 1000))};
        store.add(r);
        return r;
    }
};

}  // namespace

// Both items are due at once and the hold is on from the start, so the kind alone decides which
// one goes.
TEST(ReminderStore, WhileHeldOnlyPartnerNotesAreDeliveredAndOwnRemindersWait) {
    VirtualTime vt;
    Fixture f;
    f.hold = true;
    Reminder mine = f.add(Reminder::Kind::mine, "Su iç", 0);
    f.add(Reminder::Kind::partner, "Seni seviyorum", 0);

    RunLoop::advance(1);  // the check 0.8 s after add
    ASSERT_EQ(f.delivered.size(), 1);
    EXPECT_EQ(f.delivered[0].kind, Reminder::Kind::partner);
    EXPECT_FALSE(f.store.reminder(mine.id)->delivered);

    // A waiting item is looked at again within 15 s, and goes once the hold ends.
    f.hold = false;
    // The held check ran at 0.8 s, so the next comes by 15.8 s, and this advance, from 1 s to 16
    // s, takes it in.
    RunLoop::advance(15);
    ASSERT_EQ(f.delivered.size(), 2);
    EXPECT_EQ(f.delivered[1].id, mine.id);
}

// The steps add up to the two moments that matter: 1 + 119 = 120 s is the notice's expiry, and a
// further 179.5 + 0.5 s reaches 300 s, the other item's due time. Each advance stops exactly on
// the moment, so a check that came even slightly late would fail.
TEST(ReminderStore, DeliversAtTheDueTimeAndExpiresOpenItemsItself) {
    VirtualTime vt;
    Fixture f;
    Reminder later = f.add(Reminder::Kind::mine, "Toplantı", 300);
    Reminder notice{.kind = Reminder::Kind::calendar,
                    .text = "Etkinlik",
                    .due = RunLoop::now(),
                    .expires = RunLoop::now().addSecs(120)};
    f.store.add(notice);

    RunLoop::advance(1);
    ASSERT_EQ(f.delivered.size(), 1);
    EXPECT_EQ(f.delivered[0].id, notice.id);
    // Of the two items stored, only the delivered one that is not yet done counts as pinned; the
    // one due at 300 s does not.
    EXPECT_EQ(f.store.pinned().size(), 1);

    RunLoop::advance(119);  // 120 s: the notice's expiry
    EXPECT_EQ(f.expired, QList<QUuid>{notice.id});
    EXPECT_TRUE(f.store.reminder(notice.id)->done);
    EXPECT_TRUE(f.store.pinned().isEmpty());

    RunLoop::advance(179.5);  // just before the due time
    EXPECT_EQ(f.delivered.size(), 1);
    RunLoop::advance(0.5);
    ASSERT_EQ(f.delivered.size(), 2);
    EXPECT_EQ(f.delivered[1].id, later.id);
}

TEST(ReminderStore, RepeatingReminderGetsItsNextInstanceAndClosesThePreviousOne) {
    VirtualTime vt;
    Fixture f;
    Reminder hourly{.kind = Reminder::Kind::mine,
                    .text = "Ayağa kalk",
                    .due = RunLoop::now(),
                    .repeatEvery = 3600};
    f.store.add(hourly);
    RunLoop::advance(1);
    ASSERT_EQ(f.store.items().size(), 2);
    // A copy, because the list changes again during the advance below. The next instance is
    // created when the first is delivered, and goes after it in the list.
    const Reminder next = f.store.items()[1];
    EXPECT_EQ(next.seriesID, hourly.id);
    // Counted from the planned due time, not from the check 0.8 s later; otherwise an hourly
    // reminder would drift a little with each repeat.
    EXPECT_EQ(next.due, hourly.due.addSecs(3600));
    EXPECT_FALSE(next.delivered);

    // The new occurrence replaces the one still open: expire comes first.
    RunLoop::advance(3600);
    // The clock now stands at 3601 s, one second past the second instance's due time.
    EXPECT_EQ(f.events,
              (QStringList{"deliver Ayağa kalk", "expire Ayağa kalk", "deliver Ayağa kalk"}));
    EXPECT_EQ(f.expired, QList<QUuid>{hourly.id});
    EXPECT_TRUE(f.store.reminder(hourly.id)->done);
}

// Due 90 minutes ago and repeating hourly, the next regular time would be 30 minutes in the past.
// Stepping through missed times would deliver them one after another, so the next instance is set
// ten seconds after the check instead: checked at 0.8 s, due at 10.8 s. The test stops at 1 s,
// before that one goes out.
TEST(ReminderStore, ALateRepeatIsDueTenSecondsFromNowNotInABurst) {
    VirtualTime vt;
    Fixture f;
    f.store.add(Reminder{.kind = Reminder::Kind::mine,
                         .text = "İlaç",
                         .due = RunLoop::now().addSecs(-5400),  // missed while asleep
                         .repeatEvery = 3600});
    const QDateTime checkedAt = RunLoop::now().addMSecs(800);  // the check after add
    RunLoop::advance(1);
    ASSERT_EQ(f.store.items().size(), 2);
    EXPECT_EQ(f.store.items()[1].due, checkedAt.addSecs(10));
}

TEST(ReminderStore, StartReadsTheSavedListAndAnUnreadableFileLeavesItEmpty) {
    VirtualTime vt;
    // The writer is never started: add() saves by itself, and filePath() is valid without start().
    ReminderStore writer;
    // Nothing an earlier test wrote: no file, and no previous copy to recover from.
    QFile::remove(writer.filePath());
    QFile::remove(DataFile::previousPath(writer.filePath()));
    writer.add(Reminder{.kind = Reminder::Kind::partner, .text = "Kayıtlı", .due = RunLoop::now()});

    ReminderStore reader;
    reader.start();
    ASSERT_EQ(reader.items().size(), 1);
    DataFile::flush();  // the saved list is on disk before the file is copied
    EXPECT_EQ(reader.items()[0].text, "Kayıtlı");

    // A test run starts empty whatever the test file holds.
    ReminderStore test;
    // Puts a readable one-item list where the test store keeps its file, so an empty list
    // afterwards shows that start() did not load it.
    QFile::copy(writer.filePath(), Storage::folder() + "/reminders-test.json");
    test.useTestStore();
    test.start();
    EXPECT_TRUE(test.items().isEmpty());

    QFile file(writer.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Valid JSON, but not a valid reminder: the id is no UUID and the other keys are absent. With
    // the previous copy removed at the top and a single save made since, there is nothing to
    // recover from, so the list comes up empty.
    file.write(R"([{"id":"X"}])");
    file.close();
    ReminderStore broken;
    broken.start();
    EXPECT_TRUE(broken.items().isEmpty());
}

TEST(ReminderStore, ADamagedFileIsKeptAsideAndTheNextSaveWritesAPrivateFile) {
    using namespace DamagedFiles;
    VirtualTime vt;
    // A one-item list in the store's own format, the raw material from which plant() makes each
    // kind of damage.
    const QByteArray valid = Json::serialize(Reminder::toJson(
        {Reminder{.kind = Reminder::Kind::partner, .text = "Mektup", .due = RunLoop::now()}}));
    DataFile::remove(ReminderStore().filePath());  // and a previous copy an earlier test left
    clear(ReminderStore().filePath());
    QFile::remove(DataFile::previousPath(ReminderStore().filePath()));
    // A case either still yields the item, and then nothing is set aside, or yields nothing, and
    // then one file is. Both counts start from zero for each case, which is why the loop ends by
    // unlinking the previous copy and clearing the path: a copy left by one case's save could
    // otherwise supply data to the next.
    for (const Case& c : kCases) {
        ReminderStore store;
        plant(store.filePath(), c.damage, valid);
        store.start();
        EXPECT_EQ(store.items().size(), c.keepsData ? 1 : 0) << c.name;
        // Whatever could not be read is still there for someone to recover.
        EXPECT_EQ(keptAside(store.filePath()).size(), c.keepsData ? 0 : 1) << c.name;
        // This save has to replace whatever was planted at the path. The result must be a regular
        // file that its owner alone can read and write (0600), in a folder closed to everyone else
        // (0700).
        store.add(Reminder{.kind = Reminder::Kind::mine, .text = "Yeni", .due = RunLoop::now()});
        DataFile::flush();
        EXPECT_TRUE(isRegular(store.filePath())) << c.name;
        EXPECT_EQ(mode(store.filePath()), 0600) << c.name;
        EXPECT_EQ(mode(Storage::folder()), 0700) << c.name;
        // Here the path held a link to a file elsewhere. Writing through it would change that
        // file, so the save must replace the link itself.
        if (c.damage == Damage::symlink) {
            QFile outside(outsideFile());
            ASSERT_TRUE(outside.open(QIODevice::ReadOnly));
            EXPECT_EQ(outside.readAll(), kOutsideText) << "nothing outside the folder is written";
        }
        ::unlink(QFile::encodeName(DataFile::previousPath(store.filePath())).constData());
        clear(store.filePath());
    }
}

// The expected times follow from a few rules: the first check is 1 s after start(), an add brings
// one 0.8 s later, and after that the next is at the earliest due time, but at least 0.5 s and at
// most 60 s away, or 15 s while an own item is held back. For an item due at 151 s that gives 1.8,
// 61.8 and 121.8, then 151 instead of 181.8, then 211.
TEST(ReminderStore, NextCheckStaysBetweenHalfASecondAndAMinute) {
    struct Row {
        const char* name;
        bool hold;
        std::optional<double> dueIn;  // after the add at t = 1 s
        Reminder::Kind kind;
        QList<double> checks;  // seconds after start(), up to 212 s
    };
    const Row rows[] = {
        {"empty store: once a minute", false, {}, Reminder::Kind::mine, {1, 61, 121, 181}},
        {"due in 150 s: minutes, then exactly at due",
         false,
         150,
         Reminder::Kind::mine,
         {1, 1.8, 61.8, 121.8, 151, 211}},
        {"due 0.2 s after a check: not sooner than 0.5 s",
         false,
         1,
         Reminder::Kind::mine,
         {1, 1.8, 2.3, 62.3, 122.3, 182.3}},
        {"held with an own reminder waiting: every 15 s",
         true,
         0,
         Reminder::Kind::mine,
         {1, 1.8, 16.8, 31.8, 46.8, 61.8, 76.8, 91.8, 106.8, 121.8, 136.8, 151.8, 166.8, 181.8,
          196.8, 211.8}},
        {"held, but a partner note goes: once a minute",
         true,
         0,
         Reminder::Kind::partner,
         {1, 1.8, 61.8, 121.8, 181.8}},
    };
    for (const Row& row : rows) {
        VirtualTime vt;
        ReminderStore store;
        store.useTestStore();
        // Uptime does not start at zero here, so the times are taken relative to this value.
        const double t0 = RunLoop::uptime();
        QList<double> checks;
        // Rounded to tenths so that floating-point noise in the uptime cannot break the exact
        // comparison with the table.
        store.checked = [&] { checks << std::round((RunLoop::uptime() - t0) * 10) / 10; };
        store.holdDeliveries = [&] { return row.hold; };
        store.start();
        RunLoop::advance(1);
        if (row.dueIn) {
            store.add(Reminder{.kind = row.kind,
                               .text = "x",
                               .due = RunLoop::now().addMSecs(qint64(*row.dueIn * 1000))});
        }
        // Together with the first second this ends at 212.9 s, which takes in the last held check
        // at 211.8 s and stops before the next one at 226.8 s.
        RunLoop::advance(211.9);
        EXPECT_EQ(checks, row.checks) << row.name;
    }
}

// Asking the hold polls the camera, the microphone and the windows: a check
// with nothing of the user's own to deliver does not ask.
TEST(ReminderStore, AsksTheHoldOnlyWhenAnOwnItemIsDue) {
    struct Row {
        const char* name;
        std::optional<Reminder::Kind> kind;  // the one item added, if any
        double dueIn;
        int asks;
    };
    const Row rows[] = {
        {"empty store", {}, 0, 0},
        {"own reminder not yet due", Reminder::Kind::mine, 600, 0},
        {"partner note due", Reminder::Kind::partner, 0, 0},
        {"own reminder due", Reminder::Kind::mine, 0, 1},
        {"calendar notice due", Reminder::Kind::calendar, 0, 1},
    };
    for (const Row& row : rows) {
        VirtualTime vt;
        Fixture f;
        int asks = 0;
        // Replaces the fixture's hook to count the questions. The answer is no hold, so a due own
        // item goes out at the first question and later checks have no reason to ask again; that
        // is why the count is 1.
        f.store.holdDeliveries = [&] {
            ++asks;
            return false;
        };
        if (row.kind) f.add(*row.kind, "x", row.dueIn);
        RunLoop::advance(1.5);  // the add's check and the start's
        EXPECT_EQ(asks, row.asks) << row.name;
        // The empty row also has dueIn 0, so the kind is tested too: one delivery is expected only
        // where an item was added and is due now.
        EXPECT_EQ(f.delivered.size(), row.dueIn == 0 && row.kind ? 1 : 0) << row.name;
    }
}

// The week is bracketed by rows at 6 and 8 days, with age measured from the due time. A notice
// must be both done and old to go, and letters stay at 30 days even when done.
TEST(ReminderStore, FinishedNoticesLeaveAfterAWeekAndLettersStay) {
    VirtualTime vt;
    Fixture f;
    const QDateTime now = RunLoop::now();
    struct Row {
        const char* name;
        Reminder::Kind kind;
        double daysAgo;
        bool done;
        bool stays;
    };
    const Row rows[] = {
        {"done notice, 8 days old", Reminder::Kind::calendar, 8, true, false},
        {"done list notice, 8 days old", Reminder::Kind::list, 8, true, false},
        {"done morning card, 8 days old", Reminder::Kind::morning, 8, true, false},
        {"done notice, 6 days old", Reminder::Kind::calendar, 6, true, true},
        {"open notice, 8 days old", Reminder::Kind::calendar, 8, false, true},
        {"done own letter, 30 days old", Reminder::Kind::mine, 30, true, true},
        {"done partner letter, 30 days old", Reminder::Kind::partner, 30, true, true},
    };
    QList<QUuid> ids;
    for (const Row& row : rows) {
        // Marked delivered from the start, so the check has nothing to send and can only purge or
        // keep. The row's name serves as text.
        Reminder r{.kind = row.kind,
                   .text = row.name,
                   .due = now.addSecs(-qint64(row.daysAgo * 86400)),
                   .delivered = true,
                   .done = row.done};
        f.store.add(r);
        ids << r.id;
    }
    RunLoop::advance(1);

    for (int i = 0; i < int(std::size(rows)); ++i) {
        EXPECT_EQ(f.store.reminder(ids[i]).has_value(), rows[i].stays) << rows[i].name;
    }
}

// Adding 0 or -3600 s to a due time never moves it forward, so such an interval must not create a
// next instance at all.
TEST(ReminderStore, ARepeatIntervalOfZeroOrLessIsNoRepeat) {
    for (double every : {0.0, -3600.0}) {
        VirtualTime vt;
        Fixture f;
        f.store.add(Reminder{.kind = Reminder::Kind::mine,
                             .text = "Bir kez",
                             .due = RunLoop::now(),
                             .repeatEvery = every});
        // Long enough for the check after the add and the once-a-minute ones that follow, so a
        // repeat would show up as a second delivery or a second item.
        RunLoop::advance(120);
        EXPECT_EQ(f.delivered.size(), 1) << every;
        EXPECT_EQ(f.store.items().size(), 1) << every;
    }
    // With the daily flag as well, it repeats daily.
    VirtualTime vt;
    Fixture f;
    const QDateTime due = RunLoop::now();
    f.store.add(Reminder{.kind = Reminder::Kind::mine,
                         .text = "Her gün",
                         .due = due,
                         .repeatEvery = 0,
                         .repeatDaily = true});
    RunLoop::advance(1);
    ASSERT_EQ(f.store.items().size(), 2);
    // The zero interval is passed over in favour of the daily flag, and the next instance is one
    // calendar day after the planned due time.
    EXPECT_EQ(f.store.items()[1].due, due.addDays(1));
}

TEST(ReminderStore, DailyReminderKeepsItsWallClockTimeAcrossDaylightSaving) {
    // Berlin changes its clocks; the test environment's own zone does not.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Has the C library read the changed TZ, so that local times are worked out for Berlin from
    // here on.
    tzset();
    struct Row {
        const char* name;
        QDateTime due;      // UTC
        QDateTime checkAt;  // UTC, when the store delivers it
        QDateTime next;     // UTC
    };
    // Whole hours in 2026, when Berlin's clocks change on 29 March and 25 October. Times are kept
    // in UTC so the table itself does not depend on the zone under test.
    auto utc = [](int month, int day, int hour) {
        return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC);
    };
    const Row rows[] = {
        // 08:00 CET = 07:00 UTC; the next day 08:00 CEST = 06:00 UTC.
        {"spring forward", utc(3, 28, 7), utc(3, 28, 7), utc(3, 29, 6)},
        // 08:00 CEST = 06:00 UTC; after the change 08:00 CET = 07:00 UTC.
        {"fall back", utc(10, 24, 6), utc(10, 24, 6), utc(10, 25, 7)},
        // Missed for three days: the next 08:00 that lies ahead.
        {"three days late", utc(3, 26, 7), utc(3, 29, 8), utc(3, 30, 6)},
    };
    for (const Row& row : rows) {
        VirtualTime vt;
        // Set before the fixture exists, so that start() and add() already see the row's time. The
        // clock begins one second before checkAt and runs for two, which leaves room for the
        // delivery on the far side of it. In the late row that is 10:00 in Berlin on 29 March:
        // 08:00 has passed that day, so the next is on the 30th.
        RunLoop::useVirtualTime(row.checkAt.addSecs(-1));
        Fixture f;
        f.store.add(Reminder{
            .kind = Reminder::Kind::mine, .text = "Günaydın", .due = row.due, .repeatDaily = true});
        RunLoop::advance(2);
        ASSERT_EQ(f.store.items().size(), 2) << row.name;
        EXPECT_EQ(f.store.items()[1].due, row.next)
            << row.name << ": " << f.store.items()[1].due.toString(Qt::ISODate).toStdString();
        // Adding a flat 24 hours would give 09:00 in spring and 07:00 in autumn.
        EXPECT_EQ(f.store.items()[1].due.toLocalTime().time(), QTime(8, 0)) << row.name;
    }
    qputenv("TZ", zone);
    tzset();
}

TEST(ReminderStore, ADamagedFileSurvivesUnderAnotherNameBeforeAnythingIsSaved) {
    VirtualTime vt;
    const QDir folder(Storage::folder());
    // The pattern also takes in files set aside earlier, which would upset the count below, and a
    // previous copy, which could fill the list.
    for (const QString& name : folder.entryList({"reminders*"}))
        QFile::remove(folder.filePath(name));

    // One record with a kind this version does not know spoils the whole list.
    const QByteArray damaged =
        R"([{"id":"6F1C2A0E-3B7D-4C55-9E21-0A1B2C3D4E5F","kind":"partner","text":"Eski mektup",)"
        R"("due":794000000,"delivered":true,"done":true},{"id":"X","kind":"gift"}])";
    ReminderStore store;
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();

    store.start();
    EXPECT_TRUE(store.items().isEmpty());
    // The first save after the failed read. Had the damaged file not been moved by then, this
    // would overwrite the old letter for good.
    store.add(Reminder{.kind = Reminder::Kind::partner, .text = "Yeni", .due = RunLoop::now()});
    RunLoop::advance(2);

    const QStringList kept = folder.entryList({"reminders.damaged-*.json"});
    ASSERT_EQ(kept.size(), 1) << folder.entryList().join(", ").toStdString();
    QFile keptFile(folder.filePath(kept[0]));
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), damaged);

    // The new file holds just what was added after the failed read; the old records stay in the
    // file set aside and are not merged in.
    ReminderStore reread;
    reread.start();
    ASSERT_EQ(reread.items().size(), 1);
    EXPECT_EQ(reread.items()[0].text, "Yeni");
    // A readable file is never moved.
    EXPECT_EQ(folder.entryList({"reminders.damaged-*.json"}).size(), 1);
}

TEST(ReminderStore, ADamagedFileIsReadFromItsPreviousCopy) {
    VirtualTime vt;
    const QDir folder(Storage::folder());
    for (const QString& name : folder.entryList({"reminders*"}))
        QFile::remove(folder.filePath(name));
    {
        ReminderStore store;
        store.start();
        store.add(Reminder{.kind = Reminder::Kind::partner, .text = "Eski", .due = RunLoop::now()});
        // Makes the first list a write of its own, so that the second save has a file to keep as
        // the previous copy. That copy then holds "Eski" alone, while the main file holds both.
        DataFile::flush();
        store.add(Reminder{.kind = Reminder::Kind::partner, .text = "Yeni", .due = RunLoop::now()});
        DataFile::flush();
        QFile file(store.filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Breaks off in the middle of a record, as an interrupted write would. Leaving the block
        // closes the file, which puts these bytes on disk before they are read.
        file.write(R"([{"id":"6F1C2A0E-3B7D-4C55-9E21-0A1B2C3D4E5F","kind":"part)");
    }
    ReminderStore reread;
    reread.start();
    ASSERT_EQ(reread.items().size(), 1);
    // Recovery goes back one save: "Yeni" was in the damaged file only and is not in the list.
    // That file is still set aside.
    EXPECT_EQ(reread.items()[0].text, "Eski");
    EXPECT_EQ(folder.entryList({"reminders.damaged-*.json"}).size(), 1);
    // Removed so that stores started later in this folder do not load this list or recover from
    // its copy.
    for (const QString& name : folder.entryList({"reminders*"}))
        QFile::remove(folder.filePath(name));
}

TEST(ReminderStore, AnArrivalReadTwiceIsStoredOnce) {
    VirtualTime vt;
    ReminderStore store;
    store.useTestStore();
    store.start();
    const Reminder letter{.kind = Reminder::Kind::partner, .text = "Mektup", .due = RunLoop::now()};
    store.add(letter);
    // The same object again, hence the same id, which is what makes the second add a duplicate
    // rather than a new letter with equal text.
    store.add(letter);
    EXPECT_EQ(store.items().size(), 1);
}

TEST(ReminderStore, ACheckDeliveringManyWritesTheFileOnceWhateverItsHooksChange) {
    VirtualTime vt;
    ReminderStore store;
    store.useTestStore();
    store.start();
    // Lets the check that start() scheduled pass while the list is empty. No time passes after the
    // adds, so all 30 are still undelivered when check() is called by hand.
    RunLoop::advance(1);
    for (int i = 0; i < 30; ++i) {
        store.add(Reminder{
            .kind = Reminder::Kind::partner, .text = QString::number(i), .due = RunLoop::now()});
    }
    // Each delivered letter is sealed through the store, as the shelf does.
    store.deliver = [&](const Reminder& r) {
        // Runs inside check(), while the store is still working through the due items, so this
        // update must neither save on its own nor disturb that pass.
        store.update(r.id, [](Reminder& stored) { stored.sealed = true; });
    };
    int saves = 0;
    // Its destruction ends the connection. Declared after the counter, it goes first, so the
    // shared hub, which outlives the test, cannot call a lambda whose captured counter is gone.
    QObject probe;
    QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, &probe,
                     [&] { ++saves; });
    // The counter was connected after the adds, so it sees this check alone. The data-changed
    // notice stands for a save.
    store.check();
    EXPECT_EQ(saves, 1);
    DataFile::flush();
    QFile stored(store.filePath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll().count("\"sealed\":true"), 30) << "the one write holds every change";
}

// The list holds every letter ever received: a check that finds nothing to
// deliver, expire or purge leaves the file and the views alone.
TEST(ReminderStore, ACheckThatChangesNothingWritesNothing) {
    VirtualTime vt;
    ReminderStore store;
    store.useTestStore();
    store.start();
    store.add(Reminder{.kind = Reminder::Kind::partner,
                       .text = "old",
                       .due = RunLoop::now().addSecs(-3600),
                       .delivered = true,
                       .done = true});
    store.add(Reminder{
        .kind = Reminder::Kind::mine, .text = "later", .due = RunLoop::now().addSecs(3600)});
    RunLoop::advance(2);  // the add's check, which delivers nothing
    DataFile::flush();
    // Taken after the flush, so a write still pending from the adds cannot change the time later
    // and look like a new save.
    const QDateTime written = QFileInfo(store.filePath()).lastModified();
    int checks = 0, notices = 0;
    store.checked = [&] { ++checks; };
    QObject probe;
    QObject::connect(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged, &probe,
                     [&] { ++notices; });
    // The last check was at 0.8 s and the clock stands at 2 s, so the once-a-minute checks run
    // from 60.8 s to 1800.8 s: thirty of them, half an hour short of the due time.
    RunLoop::advance(30 * 60);
    DataFile::flush();
    EXPECT_EQ(checks, 30);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(QFileInfo(store.filePath()).lastModified(), written);
    // The reminder falls due: that check writes it delivered.
    RunLoop::advance(31 * 60);
    // The clock has passed 3600 s. The checks before and after the delivery add no notice of their
    // own.
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(store.reminder(store.items().last().id)->delivered);
}

// A save encodes only what changed since the list was read: whatever path
// changed an item (an edit, a delivery, an expiry, a removal, an addition),
// the file read back is the list in memory, and what did not change is
// written back as it was read.
TEST(ReminderStore, TheFileAlwaysHoldsTheListAndWhatDidNotChangeStaysAsRead) {
    VirtualTime vt;
    const QString path = ReminderStore().filePath();
    QFile::remove(path);
    {
        // No time passes while the writer lives, so its own checks deliver nothing: even items are
        // saved as delivered and a minute overdue, odd ones as undelivered and due in 60 s.
        ReminderStore writer;
        for (int i = 0; i < 600; ++i) {
            writer.add(Reminder{.kind = Reminder::Kind::partner,
                                .text = QString::number(i),
                                .due = RunLoop::now().addSecs(i % 2 ? 60 : -60),
                                .delivered = i % 2 == 0});
        }
        DataFile::flush();
    }
    // An unknown key in an untouched item survives; the items around it change.
    auto text = DataFile::read(path);
    ASSERT_TRUE(text);
    // Depends on the saved JSON having no spaces. Item 300 is even, so already delivered, and none
    // of the changes below touch it.
    text->replace(R"("text":"300")", R"("text":"300","later":1)");
    ASSERT_TRUE(DataFile::write(path, *text));

    ReminderStore store;
    store.start();
    ASSERT_EQ(store.items().size(), 600);
    // A copy taken before the changes, so the indexes below keep meaning the original items
    // although the removal shifts the store's own list.
    const QList<Reminder> items = store.items();
    store.update(items[2].id, [](Reminder& r) { r.text = "düzeltildi"; });
    store.markDone(items[598].id);
    store.remove(items[4].id);
    store.add(Reminder{.kind = Reminder::Kind::mine, .text = "yeni", .due = RunLoop::now()});
    RunLoop::advance(61);  // the odd ones fall due
    DataFile::flush();

    ReminderStore reread;
    reread.start();
    EXPECT_EQ(reread.items(), store.items());
    // 600 less the one removed plus the one added. The removal was at index 4, so indexes 1 and 2
    // still name the same items.
    EXPECT_EQ(reread.items().size(), 600);
    EXPECT_TRUE(reread.items()[1].delivered);
    EXPECT_EQ(reread.items()[2].text, "düzeltildi");
    const auto saved = DataFile::read(path);
    ASSERT_TRUE(saved);
    // Reminder has no place for this key, so encoding the item afresh would have dropped it. Its
    // presence shows that the text as read was written back.
    EXPECT_TRUE(saved->contains(R"("text":"300","later":1)"));
}
