#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Reads a Turkish time expression ("yarın 9'da", "10 dk sonra", "her gün 8'de")
// in a typed note: when it comes first, whether it repeats, and the note's text
// without the time words. Local wall-clock time throughout, so a reminder for
// 09:00 stays at 09:00 across a daylight-saving change.
class TimeParser {
  public:
    struct Result {
        QDateTime date;
        QString remainder;                  // the text without the time words, tidied
        std::optional<double> repeatEvery;  // seconds
        bool repeatDaily = false;
    };

    // Longest interval or offset read as a time; beyond it a number is no
    // time expression rather than a date no calendar can hold.
    static constexpr double kMaxSpanSeconds = 10 * 366 * 24 * 3600.0;
    // Repeats faster than once a minute are no reminder anyone meant.
    static constexpr double kMinRepeatSeconds = 60;

    // None when the text holds no time expression; never fails.
    static std::optional<Result> parse(const QString& text, const QDateTime& now);

  private:
    using Range = QPair<qsizetype, qsizetype>;  // start, length in UTF-16 units
    static QString clean(const QString& text, QList<Range> removing);
};
