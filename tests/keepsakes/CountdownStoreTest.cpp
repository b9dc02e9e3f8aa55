/*
 * Drives CountdownStore on a virtual clock: a record goes in through applyRemote (the partner's)
 * or set (typed here) and is read back as state, label, daysLeft and takeCelebration. The store
 * keeps its record and the celebration mark in Settings, so a new store picks up what an earlier
 * one left; tests therefore seed, clear or remove keys around their checks. The clock has to be
 * virtual before dates are built, since those dates are relative to RunLoop::now(). Days are
 * compared as local calendar dates, not as spans of 24 hours.
 */
#include "keepsakes/CountdownStore.h"
#include "platform/Json.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

namespace {

// Virtual time starts on Monday 2 March 2026 at 13:00 in the test time zone.
CountdownState inDays(int days, const QString& title = "Tatil") {
    // The date keeps the present time of day, so inDays(3) at the start means 5 March at 13:00.
    // Call it only after the test has set virtual time.
    return CountdownState{Countdown{RunLoop::now().addDays(days), title}};
}

}  // namespace

TEST(CountdownStore, ApplyRemoteAnswersWhetherANewCountdownArrived) {
    // Comes before the rows because inDays reads the clock while they are built.
    VirtualTime vt;
    const CountdownState none;
    struct Row {
        const char* name;
        CountdownState current, incoming;
        bool result;
        // Whether the record is replaced and announced. It parts from result in the last row: a
        // removal is stored and signalled, yet is no new countdown, so applyRemote answers false.
        bool stored;
    } rows[] = {
        {"none over none", none, none, false, false},
        {"same date and title", inDays(3), inDays(3), false, false},
        {"only the title changed", inDays(3), inDays(3, "Deniz"), true, true},
        {"a countdown over none", none, inDays(3), true, true},
        {"none over a countdown", inDays(3), none, false, true},
    };
    for (const Row& row : rows) {
        CountdownStore store;
        // Seeding replaces whatever the previous row left in Settings.
        store.applyRemote(row.current);
        int localChanges = 0;
        store.onLocalChange = [&] { ++localChanges; };
        // Created after the seeding, so the signal for the current record is not counted.
        QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);

        EXPECT_EQ(store.applyRemote(row.incoming), row.result) << row.name;
        EXPECT_EQ(store.state(), row.incoming) << row.name;
        EXPECT_EQ(changed.count(), row.stored ? 1 : 0) << row.name;
        // The hook belongs to changes made on this side; a received record must not set it off.
        EXPECT_EQ(localChanges, 0) << row.name;
    }
}

TEST(CountdownStore, LabelCountsCalendarDays) {
    VirtualTime vt;
    const QDateTime now = RunLoop::now();
    struct Row {
        QDateTime date;
        QString title;
        // Today and tomorrow have fixed texts that leave the title out; from two days on the title
        // and the number appear, with "Görüşmeye" standing in for an empty title. The second row
        // lies 30 hours ahead, at 19:00 on 3 March, and still counts as tomorrow. A past day has
        // no label.
        std::optional<QString> label;
    } rows[] = {
        {now.addSecs(-3600), "Tatil", "Bugün görüşüyorsunuz! 🎉"},  // earlier today
        {now.addDays(1).addSecs(6 * 3600), "Tatil", "Yarın görüşüyorsunuz 💕"},
        {now.addDays(5), "", "Görüşmeye · 5 gün"},
        {now.addDays(12), "Deniz", "Deniz · 12 gün"},
        {now.addDays(-1), "Tatil", std::nullopt},
    };
    CountdownStore store;
    for (const Row& row : rows) {
        store.applyRemote(CountdownState{Countdown{row.date, row.title}});
        EXPECT_EQ(store.label(), row.label) << row.title.toStdString();
    }
    store.applyRemote({});
    EXPECT_EQ(store.label(), std::nullopt);
}

TEST(CountdownStore, CelebratesOncePerMeetingDayAndSetCallsTheLocalHook) {
    VirtualTime vt;
    CountdownStore store;
    int localChanges = 0;
    store.onLocalChange = [&] { ++localChanges; };

    // set trims white space at both ends, the line break included.
    store.set(RunLoop::now().addDays(1), "  Tatil \n");
    EXPECT_EQ(store.countdown()->title, "Tatil");
    EXPECT_FALSE(store.takeCelebration());

    // One day on, it is 13:00 on the meeting day. The first call takes the celebration and the
    // second finds it taken.
    RunLoop::advance(24 * 3600);
    EXPECT_TRUE(store.takeCelebration());
    EXPECT_FALSE(store.takeCelebration());

    store.clear();
    // One call from set and one from clear; taking the celebration is not a local change.
    EXPECT_EQ(localChanges, 2);
    EXPECT_FALSE(store.countdown());
}

namespace {

// Moves the process into another time zone for one test.
class TimeZone {
  public:
    // The old value is read in the initializer, before the body overwrites it. tzset makes the C
    // library read TZ again; without it local times could still follow the former zone.
    explicit TimeZone(const char* zone) : saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone() {
        qputenv("TZ", saved_);
        tzset();
    }

  private:
    QByteArray saved_;
};

// The result depends on the zone in force, so a TimeZone must be alive before this is called.
QDateTime local(int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

}  // namespace

// Dividing elapsed time by 24 hours would fail here. From 28 March 23:30 to 30 March 00:10 only 23
// h 40 min pass, yet the answer is 2; from 24 October 00:05 to 26 October 23:55 it is 72 h 50 min,
// and the answer is 2 again, not 3.
TEST(CountdownStore, DaysAreCalendarDaysAcrossClockChangesAndTheYearsEnd) {
    TimeZone berlin("Europe/Berlin");  // clocks go forward on 29 March 2026, back on 25 October
    struct Row {
        const char* name;
        QDateTime now, meeting;
        std::optional<int> days;
    } rows[] = {
        {"over the spring change", local(2026, 3, 28, 23, 30), local(2026, 3, 30, 0, 10), 2},
        {"late evening before it", local(2026, 3, 28, 23, 59), local(2026, 3, 29, 0, 1), 1},
        {"over the autumn change", local(2026, 10, 24, 0, 5), local(2026, 10, 26, 23, 55), 2},
        {"over the year's end", local(2026, 12, 31, 23, 0), local(2027, 1, 1, 0, 30), 1},
        {"a week into the new year", local(2026, 12, 29, 8, 0), local(2027, 1, 5, 7, 0), 7},
        {"the day itself, later on", local(2027, 1, 1, 0, 1), local(2027, 1, 1, 23, 0), 0},
        {"the day before yesterday", local(2027, 1, 1, 0, 1), local(2026, 12, 30, 23, 0),
         std::nullopt},
    };
    for (const Row& row : rows) {
        RunLoop::useVirtualTime(row.now.toUTC());
        CountdownStore store;
        // The store gets UTC and must turn it into local dates itself. In the first row both
        // moments are in UTC 28 March 22:30 and 29 March 22:10, one date apart, while in Berlin
        // they are two apart.
        store.applyRemote(CountdownState{Countdown{row.meeting.toUTC(), "Tatil"}});
        EXPECT_EQ(store.daysLeft(), row.days) << row.name;
    }
    // No VirtualTime object guards this test, so the clock is put back by hand.
    RunLoop::useRealTime();
}

TEST(CountdownStore, CelebratesOnlyOnTheMeetingDayOncePerDay) {
    VirtualTime vt;
    // The hours fall at 13:00 and 23:00 the day before, then 00:30, 01:00 and 23:00 on the meeting
    // day, then 01:00 the day after. The first look after midnight celebrates, and the rest of
    // that day stays quiet.
    struct Row {
        double hoursLater;  // from the start, 13:00 on the day before the meeting
        bool celebrates;
    } rows[] = {{0, false}, {10, false}, {11.5, true}, {12, false}, {34, false}, {36, false}};
    // A mark left for this same date by another test would turn the 11.5 hour row false.
    Settings::remove(Storage::key("countdownCelebrated"));
    CountdownStore store;
    store.applyRemote(CountdownState{Countdown{RunLoop::now().addDays(1), ""}});
    double at = 0;
    for (const Row& row : rows) {
        // advance takes a step, not a point in time: from 10 to 11.5 hours it moves 5400 seconds.
        RunLoop::advance((row.hoursLater - at) * 3600);
        at = row.hoursLater;
        EXPECT_EQ(store.takeCelebration(), row.celebrates) << row.hoursLater;
    }
    Settings::remove(Storage::key("countdownCelebrated"));
}

TEST(CountdownStore, APartnersTitleIsCutToTheLengthOfOneTypedHere) {
    VirtualTime vt;
    // The outer spaces show the order: trimming comes before cutting, or the kept title would
    // begin with two spaces and hold fewer letters.
    const QString huge = "  " + QString(100'000, QChar('a')) + "  ";
    const QString cut(CountdownStore::kMaxTitle, QChar('a'));
    {
        CountdownStore store;
        EXPECT_TRUE(store.applyRemote(inDays(3, huge)));
        EXPECT_EQ(store.countdown()->title, cut);
        EXPECT_LT(Settings::bytes(Storage::key("countdown")).size(), 200) << "stored cut";
        // The incoming title has to be cut before the comparison. Compared uncut, it would differ
        // from the stored one each time and be reported as new.
        EXPECT_FALSE(store.applyRemote(inDays(3, huge))) << "the same record again changes nothing";
    }
    // A long title an earlier version stored is cut when it is read.
    Settings::set(Storage::key("countdown"), Json::serialize(inDays(3, huge).toJson()));
    // The temporary store loads the record from Settings as it is constructed, so the cut is made
    // on reading as well as on receiving.
    EXPECT_EQ(CountdownStore().countdown()->title, cut);
    CountdownStore().clear();
}

// A partner's record is bounded as it is read: no calendar or layout ever
// sees a date centuries away or an endless title.
TEST(CountdownStore, APartnersHostileCountdownIsBoundedBeforeAnyCalendarWork) {
    VirtualTime vt;
    const double now = Json::fromDate(RunLoop::now());
    // One letter with 100,000 combining accents is a single visible character. It is not kept in
    // part: the title becomes empty while the record itself is still read.
    const QString combining = "e" + QString(100'000, QChar(0x301));
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        QJsonValue date;
        QString title;
        bool read;  // false: the record is refused whole
        QString kept;
    } rows[] = {
        {"a date 1e15 s on", 1e15, "Tatil", false, {}},
        {"a date 1e15 s back", -1e15, "Tatil", false, {}},
        {"a date past any integer", 1e300, "Tatil", false, {}},
        {"an infinite date", inf, "Tatil", false, {}},
        {"a date that is text", "2026-03-09", "Tatil", false, {}},
        {"the farthest date kept", Countdown::kFarthestSeconds, "Tatil", true, "Tatil"},
        {"a week on with a 100 kB title", now + 7 * 86400, QString(100'000, 'x'), true,
         QString(CountdownStore::kMaxTitle, 'x')},
        {"a title of one letter and endless accents", now + 7 * 86400, combining, true, ""},
    };
    for (const auto& row : rows) {
        const QJsonObject json{
            {"countdown", QJsonObject{{"date", row.date}, {"title", row.title}}}};
        const auto state = CountdownState::fromJson(json);
        ASSERT_EQ(state.has_value(), row.read) << row.name;
        // A refused record gives no state at all, so there is nothing to apply.
        if (!row.read) continue;
        CountdownStore store;
        store.applyRemote(*state);
        ASSERT_TRUE(store.countdown()) << row.name;
        EXPECT_EQ(store.countdown()->title, row.kept) << row.name;
        const auto days = store.daysLeft();
        ASSERT_TRUE(days) << row.name;
        // Even the farthest date accepted stays within 73,200 days.
        EXPECT_LE(*days, 200 * 366) << row.name;
        // Works because no accepted row is today or tomorrow, whose labels carry no number.
        EXPECT_TRUE(store.label()->contains(QString::number(*days))) << row.name;
        store.clear();
    }
}
