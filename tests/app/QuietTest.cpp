/*
 * Checks the two kinds of quiet: the nightly one, which follows the local clock and a stored
 * switch, and the snooze, which stores its end time and holds arrivals until then. Virtual time
 * lets the tests stand exactly on the boundaries.
 */
#include "app/Quiet.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Local time in the test zone (Europe/Istanbul, UTC+3 all year).
QDateTime local(int hour, int minute) {
    // Converted to UTC: 23:00 becomes 20:00, and 0:30 becomes 21:30 on the day before.
    return QDateTime(QDate(2026, 3, 2), QTime(hour, minute), Qt::LocalTime).toUTC();
}
}  // namespace

TEST(Quiet, NightRunsFrom23To8AndOnlyMutesWhileSwitchedOn) {
    struct Row {
        int hour, minute;
        bool night;
    };
    // The start is inclusive and the end exclusive: 23:00 is night, 8:00 no longer is.
    const Row rows[] = {{22, 59, false}, {23, 0, true}, {0, 30, true},
                        {7, 59, true},   {8, 0, false}, {12, 0, false}};
    // With the key removed, the first pass proves that night quiet is on by default.
    Settings::remove("nightQuiet");
    for (bool enabled : {true, false}) {
        if (!enabled) Quiet::setNightEnabled(false);
        EXPECT_EQ(Quiet::nightEnabled(), enabled);
        for (const Row& row : rows) {
            VirtualTime vt;
            RunLoop::useVirtualTime(local(row.hour, row.minute));
            EXPECT_EQ(Quiet::isNight(), row.night) << row.hour << ":" << row.minute;
            EXPECT_EQ(Quiet::nightMuted(), enabled && row.night) << row.hour << ":" << row.minute;
            // Night quiet never holds arrivals back.
            EXPECT_FALSE(Quiet::isActive());
        }
    }
    Settings::remove("nightQuiet");
}

TEST(Quiet, SnoozeHoldsArrivalsForAnHourAndCountsItsMinutesUp) {
    VirtualTime vt;
    QSignalSpy changed(&NotificationHub::shared(), &NotificationHub::vendrixDataChanged);
    Quiet::snooze(60);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(Quiet::snoozed());
    EXPECT_TRUE(Quiet::isActive());
    EXPECT_EQ(Quiet::label(), "🔕 Sessiz · 60 dk kaldı");

    // 3541 of 3600 seconds have passed; the 59 left round up to one minute.
    RunLoop::advance(59 * 60 + 1);
    EXPECT_EQ(Quiet::label(), "🔕 Sessiz · 1 dk kaldı");

    // Over: nothing holds, but the stored end stays until the next write.
    RunLoop::advance(59);
    EXPECT_FALSE(Quiet::isActive());
    EXPECT_FALSE(Quiet::label());
    EXPECT_TRUE(Settings::contains("snoozeUntil"));

    Quiet::snooze(30);
    Quiet::wake();
    EXPECT_FALSE(Quiet::snoozed());
    EXPECT_FALSE(Settings::contains("snoozeUntil"));
    // Two snoozes and one wake make three signals; running out sends none.
    EXPECT_EQ(changed.count(), 3);
}

TEST(Quiet, ASnoozeEndThatIsNoDateReadsAsNotSnoozed) {
    VirtualTime vt;
    Settings::set("snoozeUntil", "yarın");
    EXPECT_FALSE(Quiet::snoozeUntil());
    EXPECT_FALSE(Quiet::isActive());
    Settings::remove("snoozeUntil");
}
