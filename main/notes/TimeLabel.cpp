/*
 * Turns a moment or a repeat schedule into a short label, choosing the wording by how far ahead
 * the moment lies and by local calendar day.
 */
#include "notes/TimeLabel.h"

#include "platform/Lang.h"
#include "platform/RunLoop.h"

#include <QLocale>

#include <cmath>

QString TimeLabel::clock(const QDateTime& date) {
    static const QLocale turkish("tr_TR");
    return turkish.toString(date.toLocalTime().time(), "HH:mm");
}

QString TimeLabel::text(const QDateTime& date, const QDateTime& now) {
    const double d = now.msecsTo(date) / 1000.0;
    // A moment already past gives a negative distance and lands here too, shown as 0 seconds.
    if (d < 60) {
        qint64 n = std::llround(d);
        return T("%@ sn sonra", n < 1 ? 0 : n);
    }
    if (d < 3600) return T("%@ dk sonra (%@)", std::llround(d / 60), clock(date));

    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today) return T("Bugün %@", clock(date));
    if (day == today.addDays(1)) return T("Yarın %@", clock(date));
    const QLocale locale = Lang::locale();
    QString weekday = locale.dayName(day.dayOfWeek(), QLocale::LongFormat);
    weekday = locale.toUpper(weekday.left(1)) + weekday.mid(1);
    return weekday + " " + clock(date);
}

QString TimeLabel::repeatText(std::optional<double> every, bool daily, const QDateTime& first) {
    if (!every) return daily ? T("Her gün %@", clock(first)) : text(first, RunLoop::now());
    QString schedule;
    // Intervals that are not whole hours are told in minutes: 5400 s leaves a remainder of 1800
    // and reads as 90 minutes, while 7200 s reads as 2 hours.
    if (*every < 3600 || std::fmod(*every, 3600) != 0) {
        schedule = T("Her %@ dakikada", qint64(*every / 60));
    } else if (*every != 3600) {
        schedule = T("Her %@ saatte", qint64(*every / 3600));
    } else {
        schedule = T("Her saat");
    }
    return schedule + T(" (ilk: %@)", clock(first));
}
