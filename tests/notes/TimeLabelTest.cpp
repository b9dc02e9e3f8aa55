#include "notes/TimeLabel.h"
#include "platform/RunLoop.h"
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
    struct Row {
        QDateTime date;
        QString text;
    } rows[] = {
        {now.addMSecs(29400), "29 sn sonra"},
        {now.addMSecs(29500), "30 sn sonra"},
        {now.addMSecs(59600), "60 sn sonra"},
        {now.addSecs(-60), "0 sn sonra"},
        {now.addSecs(60), "1 dk sonra (21:01)"},
        {now.addSecs(3590), "60 dk sonra (21:59)"},
        {local(2, 23, 30), "Bugün 23:30"},
        {local(3, 7, 5), "Yarın 07:05"},
        {local(9, 9, 0), "Pazartesi 09:00"},
    };
    for (const Row& row : rows) EXPECT_EQ(TimeLabel::text(row.date, now), row.text);
    // Under an hour away wins over tomorrow.
    EXPECT_EQ(TimeLabel::text(local(3, 0, 30), local(2, 23, 45)), "45 dk sonra (00:30)");
}

TEST(TimeLabel, RepeatTextDescribesTheInterval) {
    const QDateTime first = local(2, 10, 0);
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
        {{}, true, "Her gün 10:00"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TimeLabel::repeatText(row.every, row.daily, first), row.text);
    }
}
