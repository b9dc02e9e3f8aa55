/*
 * Pins the wording of reminder times: single due times, repeats, and the bare hour and minute.
 * text() is given its now, so most cases need no clock, while repeatText() measures from
 * RunLoop::now() when there is no repeat to describe. The expected words are Turkish unless the
 * appLanguage setting names another language.
 */
#include "notes/TimeLabel.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

namespace {
// Test processes run in Europe/Istanbul (UTC+3 all year).
QDateTime local(int day, int hour, int minute, int second = 0, int msec = 0) {
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, msec), Qt::LocalTime);
}
}  // namespace

TEST(TimeLabel, TextPicksSecondsMinutesTodayTomorrowOrWeekday) {
    const QDateTime now = local(2, 21, 0);  // Monday
    // The unit follows the exact distance and rounding comes after: 59.6 seconds is still told in
    // seconds and reads 60, and 3590 seconds, 59.8 minutes, reads 60 dk. A time already past reads
    // as 0 seconds.
    struct Row {
        QDateTime date;
        QString text;
    } rows[] = {
        {now.addMSecs(29400), "29 sn sonra"},    {now.addMSecs(29500), "30 sn sonra"},
        {now.addMSecs(59600), "60 sn sonra"},    {now.addSecs(-60), "0 sn sonra"},
        {now.addSecs(60), "1 dk sonra (21:01)"}, {now.addSecs(3590), "60 dk sonra (21:59)"},
        {local(2, 23, 30), "Bugün 23:30"},       {local(3, 7, 5), "Yarın 07:05"},
        {local(9, 9, 0), "Pazartesi 09:00"},
    };
    for (const Row& row : rows) EXPECT_EQ(TimeLabel::text(row.date, now), row.text);
    // Under an hour away wins over tomorrow.
    EXPECT_EQ(TimeLabel::text(local(3, 0, 30), local(2, 23, 45)), "45 dk sonra (00:30)");
}

TEST(TimeLabel, RepeatTextDescribesTheInterval) {
    const QDateTime first = local(2, 10, 0);
    // An interval wins over the daily flag. Whole hours are told in hours, other intervals in
    // minutes with the rest cut off: 7200 gives 2 hours, 7260 gives 121 minutes, and 90 seconds
    // gives 1 minute.
    struct Row {
        std::optional<double> every;
        bool daily;
        QString text;
    } rows[] = {
        {60, false, "Her 1 dakikada (ilk: 10:00)"},
        {90, true, "Her 1 dakikada (ilk: 10:00)"},
        {5400, false, "Her 90 dakikada (ilk: 10:00)"},
        {7200, false, "Her 2 saatte (ilk: 10:00)"},
        {3600, false, "Her saat (ilk: 10:00)"},
        {3600, true, "Her saat (ilk: 10:00)"},
        {1800, false, "Her 30 dakikada (ilk: 10:00)"},
        {7260, false, "Her 121 dakikada (ilk: 10:00)"},
        {86400, false, "Her 24 saatte (ilk: 10:00)"},
        {{}, true, "Her gün 10:00"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TimeLabel::repeatText(row.every, row.daily, first), row.text);
    }
}

TEST(TimeLabel, ClockIsTwoDigitTwentyFourHour) {
    const struct {
        QDateTime date;
        QString text;
    } rows[] = {
        {local(2, 7, 5), "07:05"},
        {local(2, 23, 40), "23:40"},
        {local(2, 0, 0), "00:00"},
        {local(2, 12, 59, 59), "12:59"},
        {QDateTime(QDate(2026, 3, 2), QTime(9, 5), Qt::UTC), "12:05"},  // shown in local time
    };
    for (const auto& row : rows) EXPECT_EQ(TimeLabel::clock(row.date), row.text);
}

TEST(TimeLabel, FarDatesNameOnlyTheWeekdayInTheAppLanguage) {
    const QDateTime now = local(2, 22, 0);  // Monday
    // Only two and a half hours away, but past midnight: the calendar day decides, not a span of
    // 24 hours.
    EXPECT_EQ(TimeLabel::text(local(3, 0, 30), now), "Yarın 00:30");
    EXPECT_EQ(TimeLabel::text(local(4, 18, 0), now), "Çarşamba 18:00");
    EXPECT_EQ(TimeLabel::text(local(9, 9, 0), now), "Pazartesi 09:00");  // a week away
    EXPECT_EQ(TimeLabel::text(local(30, 9, 0), now), "Pazartesi 09:00");

    const struct {
        const char* code;
        QString text;
    } rows[] = {{"de", "Mittwoch 18:00"}, {"fr", "Mercredi 18:00"}, {"en", "Wednesday 18:00"}};
    for (const auto& row : rows) {
        Settings::set("appLanguage", row.code);
        EXPECT_EQ(TimeLabel::text(local(4, 18, 0), now), row.text) << row.code;
    }
    // Left in place, the setting would turn the labels of later tests in this process into
    // English.
    Settings::remove("appLanguage");
}

TEST(TimeLabel, RepeatTextWithoutScheduleIsTheDueLabel) {
    VirtualTime clock;
    const QDateTime first = RunLoop::now().addSecs(300);
    EXPECT_EQ(TimeLabel::repeatText(std::nullopt, false, first),
              TimeLabel::text(first, RunLoop::now()));
    // VirtualTime starts the clock at 13:00 local time, so 300 seconds later is 13:05.
    EXPECT_EQ(TimeLabel::repeatText(std::nullopt, false, first), "5 dk sonra (13:05)");
}
