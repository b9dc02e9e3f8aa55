#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The short Turkish labels of note times.
class TimeLabel {
  public:
    // Hour and minute on the 24-hour clock in local time, such as 09:05.
    static QString clock(const QDateTime& date);
    // Seconds or minutes ahead for times within the hour; later ones as the
    // clock time with today, tomorrow or the weekday.
    static QString text(const QDateTime& date, const QDateTime& now);
    // An interval (seconds) wins over the daily flag; without either it is
    // the text of the first date.
    static QString repeatText(std::optional<double> every, bool daily, const QDateTime& first);
};
