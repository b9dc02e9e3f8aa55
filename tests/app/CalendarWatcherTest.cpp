/*
 * Checks the calendar watcher and the parser of calendar files it reads from. The fixture copies a
 * week of events into a temporary calendar folder, makes that folder the calendar source and
 * switches the watcher on; as virtual time advances, the watcher's polls put calendar notes into
 * the shared reminder store, where the tests read them. Parser and key tests call their functions
 * directly, and the card test swaps in a fake source. Because source, watcher and store are
 * shared, the fixture resets them around each test.
 */
#include "app/CalendarWatcher.h"
#include "notes/ReminderStore.h"
#include "notes/TimeLabel.h"
#include "platform/ICalendarFolder.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The fixture's week: a daily stand-up at 13:10:30 Istanbul time (UTC+3, no
// daylight saving) for five days, one day left out and one moved an hour
// later; an all-day holiday; two events at 15:00 and one at 14:30, written
// in that order; an untitled floating one at 17:00. Virtual time starts on
// Monday 2 March 2026 at 10:00 UTC, 13:00 in Istanbul.

namespace {

// A file that cannot be opened gives an empty text, so the tests fail on missing events.
QByteArray fixture() {
    QFile file(TestEnv::sourceDir() + "/tests/app/fixtures/week.ics");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Takes just the day and time, since all dates here lie in March 2026. Istanbul is three hours
// ahead, so 13:10:30 there is written as 10:10:30.
QDateTime utc(int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), Qt::UTC);
}

// Returns copies in the store's order and leaves out other kinds of reminders, which the shared
// store may hold as well.
QList<Reminder> calendarNotes() {
    QList<Reminder> found;
    for (const Reminder& r : ReminderStore::shared().items()) {
        if (r.kind == Reminder::Kind::calendar) found << r;
    }
    return found;
}

// Loops over the copy that calendarNotes returns, because each removal changes the store's own
// list.
void clearNotes() {
    for (const Reminder& r : calendarNotes()) ReminderStore::shared().remove(r.id);
}

// The watcher on the fixture in a calendar folder of its own, off again
// afterwards.
class CalendarWatcherTest : public ::testing::Test {
  protected:
    // The file is written before the folder becomes the source, so the first poll already finds
    // the week. It lies in a subfolder while the source is given the parent, so calendars are
    // looked for one level down.
    void SetUp() override {
        clearNotes();
        QDir().mkpath(dir.filePath("personal"));
        write(fixture());
        CalendarSource::use(std::make_shared<ICalendarFolder>(dir.path()));
    }
    // The watcher goes off first, while its source is still set, and the notes are cleared last,
    // after polling has ended.
    void TearDown() override {
        CalendarWatcher::shared().setEnabled(false, nullptr);
        CalendarSource::use(nullptr);
        clearNotes();
    }
    // Truncates, so a shorter text leaves no tail of the old one. A failed assertion ends just
    // this helper, not the test that called it.
    void write(const QByteArray& text) {
        QFile file(dir.filePath("personal/week.ics"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    // The answer comes through a callback, and pending work is run to give it the chance to
    // arrive. No answer by then counts as a refusal.
    bool switchOn() {
        std::optional<bool> answer;
        CalendarWatcher::shared().setEnabled(true, [&](bool on) { answer = on; });
        RunLoop::runPending();
        return answer.value_or(false);
    }

    QTemporaryDir dir;
};

}  // namespace

// The stand-up falls on 2 to 6 March. The 4th is left out and the 3rd is moved from 10:10:30 to
// 11:10:30 UTC. The moved one comes last in the list, so the parser's result is not in order of
// time.
TEST(ICalendarFolder, ExpandsTheRecurringEventInItsTimeZone) {
    const auto events = ICalendarFolder::parse(fixture(), utc(1, 0, 0), utc(8, 0, 0));
    QStringList seen;
    for (const CalendarEvent& e : events) {
        if (!e.identifier.startsWith("standup")) continue;
        seen << e.start.toUTC().toString(Qt::ISODate) + " " + e.title;
    }
    EXPECT_EQ(seen, (QStringList{"2026-03-02T10:10:30Z Günlük toplantı",
                                 "2026-03-05T10:10:30Z Günlük toplantı",
                                 "2026-03-06T10:10:30Z Günlük toplantı",
                                 "2026-03-03T11:10:30Z Günlük toplantı (ertelendi)"}));

    // Monday in Istanbul: from Sunday 21:00 UTC.
    const auto monday = ICalendarFolder::parse(fixture(), utc(1, 21, 0), utc(2, 21, 0));
    // An event that is not found comes back as an empty one, whose invalid start fails the
    // comparison without a read past the end.
    auto find = [&](const QString& id) {
        const auto it = std::find_if(monday.begin(), monday.end(),
                                     [&](const CalendarEvent& e) { return e.identifier == id; });
        return it == monday.end() ? CalendarEvent{} : *it;
    };
    EXPECT_EQ(find("holiday@zinvo.test").start.toUTC(), utc(1, 21, 0)) << "local midnight";
    EXPECT_TRUE(find("holiday@zinvo.test").allDay);
    EXPECT_EQ(find("untitled@zinvo.test").start.toUTC(), utc(2, 14, 0)) << "floating: local time";
    EXPECT_TRUE(find("untitled@zinvo.test").title.isEmpty());
    EXPECT_TRUE(ICalendarFolder::parse("not a calendar", utc(1, 0, 0), utc(8, 0, 0)).isEmpty());
}

// Minutes are rounded up and a note appears once ten or fewer are left. At 10:00:00 the stand-up
// is 10.5 minutes away, which counts as 11; at 10:00:30 it is exactly 10. The note expires when
// the event starts.
TEST_F(CalendarWatcherTest, EachEventIsAnnouncedOnceTenMinutesAheadAndAgainWhenMoved) {
    VirtualTime vt;  // 10:00 UTC; the stand-up is 10 min 30 s away
    ASSERT_TRUE(switchOn());
    EXPECT_TRUE(calendarNotes().isEmpty()) << "11 minutes away (rounded up): not yet";

    RunLoop::advance(30);
    QList<Reminder> notes = calendarNotes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0].text, "10 dk sonra\nGünlük toplantı");
    EXPECT_EQ(notes[0].due, utc(2, 10, 0, 30));
    EXPECT_EQ(notes[0].expires, utc(2, 10, 10, 30));

    RunLoop::advance(5 * 60);
    EXPECT_EQ(calendarNotes().size(), 1) << "later polls do not repeat it";

    // Moved a minute later: a new event to the watcher.
    QByteArray moved = fixture();
    moved.replace("DTSTART;TZID=Europe/Istanbul:20260302T131030",
                  "DTSTART;TZID=Europe/Istanbul:20260302T131130");
    write(moved);
    RunLoop::advance(30);
    notes = calendarNotes();
    ASSERT_EQ(notes.size(), 2);
    // It is 10:06:00 now and the event starts at 10:11:30, so the 5.5 minutes left are rounded up
    // to 6.
    EXPECT_EQ(notes[1].text, "6 dk sonra\nGünlük toplantı");

    // Up to 12:00: the two 15:00 events and the 14:30 one, each once, and
    // never the all-day holiday.
    RunLoop::advance(2 * 3600);
    QStringList texts;
    for (const Reminder& r : calendarNotes()) texts << r.text;
    // Kahve, at 11:30 UTC, comes before the two at 12:00 although the file lists it after them.
    // The untitled event at 14:00 is still too far away to be announced.
    EXPECT_EQ(texts,
              (QStringList{"10 dk sonra\nGünlük toplantı", "6 dk sonra\nGünlük toplantı",
                           "10 dk sonra\nKahve", "10 dk sonra\nDişçi", "10 dk sonra\nKargo"}));
}

// At 13:00 local time the whole day's timed events are still ahead. They come sorted by start,
// without the all-day holiday, and the event with no title is shown as "Etkinlik".
TEST_F(CalendarWatcherTest, TodayListsTheRestOfTheDayInOrderWhileOn) {
    VirtualTime vt;
    EXPECT_TRUE(CalendarWatcher::shared().todayEvents().isEmpty()) << "off";
    ASSERT_TRUE(switchOn());
    QStringList seen;
    for (const auto& e : CalendarWatcher::shared().todayEvents()) {
        seen << e.start.toUTC().toString("HH:mm:ss") + " " + e.title;
    }
    EXPECT_EQ(seen, (QStringList{"10:10:30 Günlük toplantı", "11:30:00 Kahve", "12:00:00 Dişçi",
                                 "12:00:00 Kargo", "14:00:00 Etkinlik"}));

    CalendarWatcher::shared().setEnabled(false, nullptr);
    EXPECT_FALSE(Settings::boolean("calendarEnabled"));
    EXPECT_TRUE(CalendarWatcher::shared().todayEvents().isEmpty());
    // This hour includes 10:00:30, when a running poll would have announced the stand-up, so an
    // empty store shows that polling has ended.
    RunLoop::advance(3600);
    EXPECT_TRUE(calendarNotes().isEmpty()) << "the poll stopped with the switch";
}

// The source points at a folder that does not exist, and the switch has to answer no.
TEST_F(CalendarWatcherTest, AnUnreadableFolderKeepsTheWatcherOff) {
    VirtualTime vt;
    CalendarSource::use(std::make_shared<ICalendarFolder>(dir.filePath("missing")));
    EXPECT_FALSE(switchOn());
    EXPECT_FALSE(CalendarWatcher::shared().enabled());
    // With true as the fallback, an unset value would come back true, so the refusal must have
    // been stored as false.
    EXPECT_FALSE(Settings::boolean("calendarEnabled", true));
}

// The card takes the nearest timed event still ahead and expires at its start. With the watcher
// off, or nothing suitable, it shows a sample set ten minutes from now. The clock is not advanced
// between rows, so one reading of the time serves them all.
TEST_F(CalendarWatcherTest, TheNextEventCardShowsTheNextEventOrTheSample) {
    VirtualTime vt;
    const QDateTime now = RunLoop::now();
    auto fake = std::make_shared<FakeCalendarSource>();
    CalendarSource::use(fake);
    // The 45-minute row lists the later event first, so taking the first entry would fail. In the
    // last row the all-day event is ahead and the timed one is past, so neither may be chosen.
    struct Row {
        const char* name;
        bool on;
        QList<CalendarEvent> events;
        QString text;
        QDateTime expires;
    } rows[] = {
        {"off: the sample",
         false,
         {{"a", "Yoga", now.addSecs(45 * 60)}},
         "10 dk sonra\nTasarım toplantısı (örnek)",
         now.addSecs(600)},
        {"in 45 minutes",
         true,
         {{"b", "Sinema", now.addSecs(50 * 60)}, {"a", "Yoga", now.addSecs(45 * 60)}},
         "45 dk sonra\nYoga",
         now.addSecs(45 * 60)},
        {"in two hours: the time label",
         true,
         {{"c", "", now.addSecs(2 * 3600)}},
         TimeLabel::text(now.addSecs(2 * 3600), now) + "\nEtkinlik",
         now.addSecs(2 * 3600)},
        {"only all-day and past: the sample",
         true,
         {{"d", "Bayram", now.addSecs(60), true}, {"e", "Dün", now.addSecs(-60)}},
         "10 dk sonra\nTasarım toplantısı (örnek)",
         now.addSecs(600)},
    };
    for (const Row& r : rows) {
        clearNotes();
        fake->all = r.events;
        CalendarWatcher::shared().setEnabled(r.on, nullptr);
        RunLoop::runPending();
        clearNotes();  // what the first poll announced
        CalendarWatcher::shared().showNextOrDemo();
        const QList<Reminder> notes = calendarNotes();
        ASSERT_EQ(notes.size(), 1) << r.name;
        EXPECT_EQ(notes[0].text, r.text) << r.name;
        EXPECT_EQ(notes[0].expires, r.expires) << r.name;
    }
}

// The key joins the identifier and the start in seconds, which is why a moved event counts as new.
// The title stands in for an empty identifier, and if both are empty the key begins with the bar.
// Whole seconds keep one decimal, as in 1772445600.0, and 250 ms more gives 1772445600.25.
TEST(CalendarWatcherKey, TheStartIsTheShortestExactSecondsText) {
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1772445600, Qt::UTC);
    EXPECT_EQ(CalendarWatcher::key({"id-1", "Yoga", start}), "id-1|1772445600.0");
    EXPECT_EQ(CalendarWatcher::key({"", "Yoga", start.addMSecs(250)}), "Yoga|1772445600.25");
    EXPECT_EQ(CalendarWatcher::key({"", "", start}), "|1772445600.0");
}
