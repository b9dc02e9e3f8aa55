#include "Timestamps.h"

#include <QTimeZone>

#include <gtest/gtest.h>

// Stamps are written by hand; they must read as Qt's own formatter writes
// them, in UTC whatever zone the time came in, and read back to the same
// millisecond.
TEST(BackendTimestamps, TextIsUtcWithMillisecondsAndReadsBack) {
    const QDateTime utc(QDate(2026, 3, 9), QTime(4, 5, 6, 7), Qt::UTC);
    const struct {
        const char* name;
        QDateTime time;
        const char* text;
    } cases[] = {
        {"padded fields", utc, "2026-03-09T04:05:06.007+00:00"},
        {"the last millisecond of a year",
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
         "1999-12-31T23:59:59.999+00:00"},
        {"another zone", utc.toTimeZone(QTimeZone(5 * 3600 + 1800)),
         "2026-03-09T04:05:06.007+00:00"},
        {"an early year", QDateTime(QDate(33, 1, 2), QTime(0, 0), Qt::UTC),
         "0033-01-02T00:00:00.000+00:00"},
    };
    for (const auto& c : cases) {
        const QString text = Timestamps::text(c.time);
        EXPECT_EQ(text.toStdString(), c.text) << c.name;
        EXPECT_EQ(text, c.time.toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzz") + "+00:00") << c.name;
        EXPECT_EQ(Timestamps::parse(text), c.time) << c.name;
    }
}
