/*
 * Checks the text of the morning card and when a card is added. compose() puts the date first,
 * then today's events, notes that are still due and the number of list entries, or a calm line
 * when there is nothing to tell. The fixture swaps the source of events for a list the test fills,
 * while notes and list entries go through the shared stores. show() stores a card on each call,
 * whereas start() leaves the moment to the clock and the user's idle time.
 */
#include "notes/MorningCard.h"

#include "app/CalendarWatcher.h"
#include "notes/ReminderStore.h"
#include "notes/SharedList.h"
#include "platform/CalendarSource.h"
#include "platform/DataFile.h"
#include "platform/IdleTime.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Virtual time starts on Monday 2 March 2026 at 13:00 in the test zone (UTC+3).
QDateTime local(int day, int hour, int minute) {
    // Local time, because the card prints local hours and decides by the local day what counts as
    // today.
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::LocalTime);
}

const QString kDate = "2 Mart Pazartesi";

class Morning : public ::testing::Test {
  protected:
    // The replacement captures this fixture, so TearDown must put the saved source back before the
    // fixture is gone.
    void SetUp() override {
        DataFile::remove(
            SharedList::fileFor(Storage::key("sharedList")));  // entries of earlier tests
        saved = MorningCard::todayEvents();
        MorningCard::todayEvents() = [this] { return events; };
    }
    void TearDown() override {
        MorningCard::todayEvents() = saved;
        DataFile::remove(SharedList::fileFor(Storage::key("sharedList")));
    }

    // By default an own note still waiting for delivery, the sort the card lists.
    void addNote(const QString& text, QDateTime due, Reminder::Kind kind = Reminder::Kind::mine,
                 bool delivered = false, bool done = false) {
        ReminderStore::shared().add(
            Reminder{.kind = kind, .text = text, .due = due, .delivered = delivered, .done = done});
    }

    VirtualTime clock;
    QList<MorningCard::Event> events;
    std::function<QList<MorningCard::Event>()> saved;
};

}  // namespace

TEST_F(Morning, CalmDayIsTheDateAndTheCalmLine) {
    EXPECT_EQ(MorningCard::shared().compose().toStdString(),
              QString(kDate + "\nBugün sakin görünüyor, keyfine bak ☕").toStdString());
}

// List entries alone are enough to replace the calm line.
TEST_F(Morning, OnlyListEntriesGiveTheListLine) {
    for (const char* entry : {"süt", "ekmek", "pil"}) SharedList::shared().add(entry, false);
    EXPECT_EQ(MorningCard::shared().compose().toStdString(),
              QString(kDate + "\n🛒 Listede 3 şey var").toStdString());
}

// Four events and three notes go in, three and two come out. Notes are ordered by due time, not by
// when they were added: 15:05 comes before 18:30, and 22:00 falls off the end.
TEST_F(Morning, AtMostThreeEventsAndTwoNotesThenTheListLineIsDropped) {
    for (int i = 0; i < 4; ++i) {
        events << MorningCard::Event{local(2, 14 + i, 0), QString("Toplantı %1").arg(i + 1)};
    }
    addNote("ilaç", local(2, 18, 30));
    // A note without text still gets a line, with a fixed label in place of its words.
    addNote("", local(2, 15, 5));  // drawn only
    addNote("geç", local(2, 22, 0));
    SharedList::shared().add("süt", false);
    EXPECT_EQ(MorningCard::shared().compose().toStdString(),
              QString(kDate + "\n14:00  Toplantı 1"
                              "\n15:00  Toplantı 2"
                              "\n16:00  Toplantı 3"
                              "\n⏰ 15:05  El yazısı not"
                              "\n⏰ 18:30  ilaç")
                  .toStdString());
}

TEST_F(Morning, EventsComeFromTheCalendarWatcherOnlyWhileItIsOn) {
    // Undoes the fixture's replacement, so that events travel from the calendar through the
    // watcher.
    MorningCard::todayEvents() = saved;  // the program's own wiring
    auto calendar = std::make_shared<FakeCalendarSource>();
    calendar->all = {
        {"1", "Öğle yemeği", local(2, 12, 0)},  // already over
        {"2", "Doktor", local(2, 15, 30)},     {"3", "Tatil", local(2, 0, 0), true},  // all day
        {"4", "Kahve", local(2, 14, 0)},       {"5", "Yarın", local(3, 9, 0)},
    };
    CalendarSource::use(calendar);
    const QString calm = "\nBugün sakin görünüyor, keyfine bak ☕";
    // The source already has events, but the watcher is still off, so none may show.
    EXPECT_EQ(MorningCard::shared().compose().toStdString(), QString(kDate + calm).toStdString());
    CalendarWatcher::shared().setEnabled(true, nullptr);
    // Gives the watcher time to fetch. At 13:00 the 12:00 event is over, and the all-day one and
    // tomorrow's are left out too; the remaining two come sorted, 14:00 before 15:30.
    RunLoop::advance(0.1);
    EXPECT_EQ(MorningCard::shared().compose().toStdString(),
              QString(kDate + "\n14:00  Kahve\n15:30  Doktor").toStdString());
    CalendarWatcher::shared().setEnabled(false, nullptr);
    CalendarSource::use(nullptr);
    // Switching the watcher on and off leaves a stored setting, which later tests must not find.
    Settings::remove("calendarEnabled");
}

TEST_F(Morning, OnlyUndeliveredLettersDueTodayAreListed) {
    addNote("teslim", local(2, 15, 0), Reminder::Kind::mine, true);
    addNote("bitti", local(2, 15, 0), Reminder::Kind::mine, false, true);
    addNote("takvim", local(2, 15, 0), Reminder::Kind::calendar);
    addNote("liste", local(2, 15, 0), Reminder::Kind::list);
    addNote("sabah", local(2, 15, 0), Reminder::Kind::morning);
    addNote("yarın", local(3, 9, 0));
    // The last minute of the day still counts as today, and a partner's note is listed like an own
    // one.
    addNote("ondan", local(2, 23, 59), Reminder::Kind::partner);
    SharedList::shared().add("süt", false);
    EXPECT_EQ(MorningCard::shared().compose().toStdString(),
              QString(kDate + "\n⏰ 23:59  ondan\n🛒 Listede 1 şey var").toStdString());
}

// An explicit show() is not held back by the stored day: two calls give two cards.
TEST_F(Morning, EveryShowAddsACardDueNowAndStoresTheDay) {
    MorningCard::shared().show();
    MorningCard::shared().show();
    int cards = 0;
    for (const Reminder& r : ReminderStore::shared().items()) {
        if (r.kind != Reminder::Kind::morning) continue;
        ++cards;
        EXPECT_EQ(r.due, RunLoop::now());
        EXPECT_FALSE(r.delivered);
        EXPECT_TRUE(r.text.startsWith(kDate + "\n"));
    }
    EXPECT_EQ(cards, 2);
    EXPECT_EQ(Settings::string(Storage::key("morningShownDay")), "2026-03-02");
    // Left in place, the stored day would tell later tests that today's card was already shown.
    Settings::remove(Storage::key("morningShownDay"));
}

TEST_F(Morning, AutomaticModeShowsOncePerMorningWhileTheUserIsActive) {
    auto idle = std::make_shared<FakeIdleTime>();
    IdleTime::use(idle);
    // Moves the clock back from 13:00 to early morning: 03:00 UTC is 06:00 in the test zone.
    RunLoop::useVirtualTime(QDateTime(QDate(2026, 3, 2), QTime(3, 0), Qt::UTC));  // 06:00 local
    auto cards = [] {
        return std::count_if(ReminderStore::shared().items().begin(),
                             ReminderStore::shared().items().end(),
                             [](const Reminder& r) { return r.kind == Reminder::Kind::morning; });
    };
    // Five minutes without input count as away, so the card waits instead of appearing unseen.
    idle->idle = 300;  // away
    MorningCard::shared().start();
    RunLoop::advance(6);
    EXPECT_EQ(cards(), 0);
    idle->idle = 5;
    // Once the user is back the card appears within a minute, without another call to start().
    RunLoop::advance(60);
    EXPECT_EQ(cards(), 1);
    RunLoop::advance(600);
    // Ten more minutes of activity on the same morning add no second card.
    EXPECT_EQ(cards(), 1);
    IdleTime::use(nullptr);
    Settings::remove(Storage::key("morningShownDay"));
}
