#include "Timestamps.h"

namespace Timestamps {

QString text(const QDateTime& time) {
    const QDateTime utc = time.toUTC();
    const QDate date = utc.date();
    const QTime clock = utc.time();
    if (!utc.isValid() || date.year() < 0 || date.year() > 9999) {
        return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("+00:00");
    }
    // Written by hand: every event insert stamps its row, and the formatter
    // cost more than the rest of checking the insert.
    char out[] = "0000-00-00T00:00:00.000+00:00";
    const auto put = [&out](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) out[at + i] = char('0' + value % 10);
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, clock.hour(), 2);
    put(14, clock.minute(), 2);
    put(17, clock.second(), 2);
    put(20, clock.msec(), 3);
    return QString::fromLatin1(out, sizeof(out) - 1);
}

QDateTime parse(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

}  // namespace Timestamps
