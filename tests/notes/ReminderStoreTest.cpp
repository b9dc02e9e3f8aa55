#include "cloud/Storage.h"
#include "notes/ReminderStore.h"
#include "platform/RunLoop.h"
#include "support/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// A store on the test file, started empty, whose hooks record what they see.
struct Fixture {
    ReminderStore store;
    bool hold = false;
    QList<Reminder> delivered;
    QList<QUuid> expired;
    QStringList events;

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
        store.expire = [this](const QUuid& id) {
            expired.append(id);
            events << "expire " + store.reminder(id)->text;
        };
        store.start();
    }

    Reminder add(Reminder::Kind kind, const QString& text, double dueIn) {
        Reminder r{.kind = kind, .text = text, .due = RunLoop::now().addMSecs(qint64(dueIn * 1000))};
        store.add(r);
        return r;
    }
};

}  // namespace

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
    RunLoop::advance(15);
    ASSERT_EQ(f.delivered.size(), 2);
    EXPECT_EQ(f.delivered[1].id, mine.id);
}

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
    const Reminder next = f.store.items()[1];
    EXPECT_EQ(next.seriesID, hourly.id);
    EXPECT_EQ(next.due, hourly.due.addSecs(3600));
    EXPECT_FALSE(next.delivered);

    // The new occurrence replaces the one still open: expire comes first.
    RunLoop::advance(3600);
    EXPECT_EQ(f.events,
              (QStringList{"deliver Ayağa kalk", "expire Ayağa kalk", "deliver Ayağa kalk"}));
    EXPECT_EQ(f.expired, QList<QUuid>{hourly.id});
    EXPECT_TRUE(f.store.reminder(hourly.id)->done);
}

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
    ReminderStore writer;
    QFile::remove(writer.filePath());
    writer.add(Reminder{.kind = Reminder::Kind::partner, .text = "Kayıtlı", .due = RunLoop::now()});

    ReminderStore reader;
    reader.start();
    ASSERT_EQ(reader.items().size(), 1);
    EXPECT_EQ(reader.items()[0].text, "Kayıtlı");

    // A test run starts empty whatever the test file holds.
    ReminderStore test;
    QFile::copy(writer.filePath(), Storage::folder() + "/reminders-test.json");
    test.useTestStore();
    test.start();
    EXPECT_TRUE(test.items().isEmpty());

    QFile file(writer.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"id":"X"}])");
    file.close();
    ReminderStore broken;
    broken.start();
    EXPECT_TRUE(broken.items().isEmpty());
}
