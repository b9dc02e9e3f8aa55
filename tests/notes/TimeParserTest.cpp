#include "notes/TimeParser.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Test processes run in Europe/Istanbul (UTC+3 all year).
QDateTime local(int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

struct Expect {
    const char* text;
    QDateTime now;
    std::optional<QDateTime> date;  // none: no time expression
    QString remainder = {};
    std::optional<double> every = std::nullopt;
    bool daily = false;
};

void check(const Expect& row) {
    SCOPED_TRACE(row.text);
    const auto result = TimeParser::parse(QString::fromUtf8(row.text), row.now);
    ASSERT_EQ(result.has_value(), row.date.has_value());
    if (!result) return;
    EXPECT_EQ(result->date, *row.date) << result->date.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(result->remainder, row.remainder);
    EXPECT_EQ(result->repeatEvery, row.every);
    EXPECT_EQ(result->repeatDaily, row.daily);
}

// Switches the process's zone for one test and back.
class Zone {
  public:
    explicit Zone(const char* zone) : saved_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~Zone() {
        qputenv("TZ", saved_);
        tzset();
    }

  private:
    QByteArray saved_;
};

}  // namespace

TEST(TimeParser, ReadsEveryRuleAgainstAFixedNow) {
    const QDateTime kNow = local(3, 4, 10, 20);  // Wednesday
    const Expect rows[] = {
        // Day words, clock times and what is left over.
        {"yarın 9'da doktor", kNow, local(3, 5, 9, 0), "Doktor"},
        {"akşam 8'de ilacı al", kNow, local(3, 4, 20, 0), "İlacı al"},
        {"yarın sabah 9 koşu", kNow, local(3, 5, 9, 0), "Koşu"},
        {"bugün 9'da", kNow, local(3, 4, 9, 0), ""},
        {"öbür gün saat 14:30'da sunum", kNow, local(3, 6, 14, 30), "Sunum"},
        {"ertesi gün", kNow, local(3, 6, 9, 0), ""},
        {"yarın", kNow, local(3, 5, 9, 0), ""},
        {"saat 9.15'te", kNow, local(3, 5, 9, 15), ""},
        {"saat 11'e toplantı", kNow, local(3, 4, 11, 0), "Toplantı"},
        {"YARIN İLAÇ", kNow, local(3, 5, 9, 0), "İLAÇ"},
        // Relative offsets.
        {"10 dk sonra, çayı kapat!", kNow, local(3, 4, 10, 30), "Çayı kapat"},
        {"1,5 saat sonra", kNow, local(3, 4, 11, 50), ""},
        {"yarım saat sonra", kNow, local(3, 4, 10, 50), ""},
        {"5 dakika", kNow, std::nullopt},
        {"5 dk", kNow, local(3, 4, 10, 25), ""},
        {"30 sn", kNow, local(3, 4, 10, 20, 30), ""},
        {"2 saat 30 dakika sonra", kNow, local(3, 4, 12, 50), ""},
        {"on beş dakika içinde ara", kNow, local(3, 4, 10, 35), "Ara"},
        {"kırk beş dk", kNow, local(3, 4, 11, 5), ""},
        {"her gün 5 dk sonra", kNow, local(3, 4, 10, 25), ""},  // the offset drops the daily flag
        // Repeats.
        {"her 2 saatte bir su iç", kNow, local(3, 4, 12, 20), "Su iç", 7200},
        {"her saat başı esne", kNow, local(3, 4, 11, 0), "Esne", 3600},
        {"her 15 dakikada başı", kNow, local(3, 4, 11, 0), "", 900},
        {"her dakika", kNow, local(3, 4, 10, 21), "", 60},
        {"her iki saatte", kNow, local(3, 4, 12, 20), "", 7200},
        {"her yarım saatte", kNow, local(3, 4, 10, 50), "", 1800},
        {"her sabah vitamin", kNow, local(3, 5, 9, 0), "Vitamin", std::nullopt, true},
        {"her akşam", kNow, local(3, 4, 20, 0), "", std::nullopt, true},
        {"her gün 7'de", kNow, local(3, 4, 19, 0), "", std::nullopt, true},
        {"her gün", kNow, local(3, 5, 9, 0), "", std::nullopt, true},
        // Weekdays; "günü" goes with them.
        {"cuma 5'te", kNow, local(3, 6, 17, 0), ""},
        {"çarşamba", kNow, local(3, 11, 9, 0), ""},
        {"çarşamba", local(3, 4, 8, 0), local(3, 4, 9, 0), ""},
        {"pazar günü piknik", kNow, local(3, 8, 9, 0), "Piknik"},
        {"pazartesi akşam", kNow, local(3, 9, 20, 0), ""},
        {"cumartesi", kNow, local(3, 7, 9, 0), ""},
        // Times of day and their adjustments; past times roll to tomorrow.
        {"14:30", local(3, 4, 15, 0), local(3, 5, 14, 30), ""},
        {"gece 2'de", kNow, local(3, 5, 2, 0), ""},
        {"gece 11'de", kNow, local(3, 4, 23, 0), ""},
        {"gece", kNow, local(3, 4, 22, 0), ""},
        {"öğlen 1'de", kNow, local(3, 4, 13, 0), ""},
        {"öğle 11'de", kNow, local(3, 4, 11, 0), ""},
        {"öğleden sonra 3'te", kNow, local(3, 4, 15, 0), ""},
        {"ikindi", kNow, local(3, 4, 15, 0), ""},
        {"sabah 10'da", kNow, local(3, 5, 10, 0), ""},
        {"akşam 21'de", kNow, local(3, 4, 21, 0), ""},
        {"5'te", kNow, local(3, 4, 17, 0), ""},
        {"8'de", kNow, local(3, 5, 8, 0), ""},
        {"0'da", kNow, local(3, 5, 0, 0), ""},
        // Nothing to read.
        {"saat 25'te", kNow, std::nullopt},
        {"toplantı", kNow, std::nullopt},
        {"", kNow, std::nullopt},
        {"sonradan bakarız", kNow, std::nullopt},
    };
    for (const Expect& row : rows) check(row);
}

TEST(TimeParser, OddNumbersAreNoTimeRatherThanAnOverflowOrAFlood) {
    const QDateTime kNow = local(3, 4, 10, 20);
    const Expect rows[] = {
        // Repeats faster than a minute are no repeat.
        {"her 0 dk", kNow, std::nullopt},
        {"her yarım dk su", kNow, local(3, 4, 10, 20, 30), "Her su"},
        // Spans no calendar should hold.
        {"99999999999999 dk sonra", kNow, std::nullopt},
        {"her 99999999999 saatte", kNow, std::nullopt},
        {"her 999999999999999999999999999999999999999999 dk", kNow, std::nullopt},
        // Impossible clock times are no clock time.
        {"9:75", kNow, std::nullopt},
        {"25:10", kNow, std::nullopt},
        {"yarın 9:75", kNow, local(3, 5, 9, 0), "9:75"},
        // Other scripts' digits are not read as numbers.
        {"٣'te", kNow, std::nullopt},
    };
    for (const Expect& row : rows) check(row);
}

TEST(TimeParser, KeepsTheWallClockAcrossDaylightSaving) {
    const Zone berlin("Europe/Berlin");
    // Saturday 28 March 2026; clocks go from 02:00 to 03:00 on Sunday.
    const QDateTime saturday = local(3, 28, 10, 0);
    const QDateTime sundayNight = local(3, 29, 1, 30);
    const Expect rows[] = {
        {"yarın 9'da", saturday, local(3, 29, 9, 0), ""},
        {"her gün 8'de", local(3, 28, 9, 0), local(3, 29, 8, 0), "", std::nullopt, true},
        {"pazar 10'da", saturday, local(3, 29, 10, 0), ""},
        // 02:30 does not exist that night: the first moment after the gap.
        {"yarın gece 2:30'da", saturday, local(3, 29, 3, 0), ""},
        // Offsets are real time: two hours after 01:30 is 04:30 summer time.
        {"2 saat sonra", sundayNight, local(3, 29, 4, 30), ""},
        {"her saat başı", sundayNight, local(3, 29, 3, 0), "", 3600},
        // Back to winter time on 25 October: 09:00 stays 09:00.
        {"yarın 9'da", local(10, 24, 10, 0), local(10, 25, 9, 0), ""},
    };
    for (const Expect& row : rows) check(row);
    EXPECT_EQ(TimeParser::parse("yarın 9'da", saturday)->date.toUTC(),
              QDateTime(QDate(2026, 3, 29), QTime(7, 0), Qt::UTC));
}
