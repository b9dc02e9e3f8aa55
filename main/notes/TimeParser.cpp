/*
 * Finds the time words in a note by trying patterns in a fixed order on a lower-case copy: repeat
 * interval, daily marker, relative offset, then day, time of day and clock time. An interval or an
 * offset answers at once; the later parts are combined into one local date. Matched ranges are
 * collected on the way and cut from the text at the end, so the copy must keep its length
 * throughout. Some matches are also blanked out, which hides them from the patterns that follow.
 */
#include "notes/TimeParser.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

const QLocale& turkish() {
    static const QLocale locale("tr_TR");
    return locale;
}

struct NumberWord {
    const char* word;
    double value;
};

// Compound numbers come before their parts: the order is the alternation order.
constexpr NumberWord kNumberWords[] = {
    {"kırk beş", 45}, {"yirmi beş", 25}, {"on beş", 15}, {"yarım", 0.5}, {"bir", 1},   {"iki", 2},
    {"üç", 3},        {"dört", 4},       {"beş", 5},     {"altı", 6},    {"yedi", 7},  {"sekiz", 8},
    {"dokuz", 9},     {"on", 10},        {"yirmi", 20},  {"otuz", 30},   {"kırk", 40}, {"elli", 50},
};

// Joins the words into one regex alternation. The first alternative that fits wins, so "on beş"
// must be tried before "on" or 15 would be read as 10.
const QString& numberWordPattern() {
    static const QString pattern = [] {
        QStringList words;
        for (const NumberWord& w : kNumberWords) words << QString::fromUtf8(w.word);
        return words.join('|');
    }();
    return pattern;
}

// Needs the exact lower-case spelling of the table, which is what a capture from the joined
// pattern delivers.
std::optional<double> numberWord(const QString& text) {
    for (const NumberWord& w : kNumberWords) {
        if (text == QString::fromUtf8(w.word)) return w.value;
    }
    return std::nullopt;
}

// Only ASCII digits (with one decimal point) read as a number, as the
// patterns' \d also matches other scripts' digits. Too many digits give
// infinity, which the span checks turn away.
std::optional<double> decimal(const QString& text) {
    double value = 0;
    double scale = 0;  // 0 before the decimal point
    bool digits = false;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (scale == 0) {
                value = value * 10 + (c.unicode() - u'0');
            } else {
                // After the point each digit weighs a tenth of the one before: "2.5" gives 2 + 5 *
                // 0.1, and the scale moves on to 0.01.
                value += (c.unicode() - u'0') * scale;
                scale /= 10;
            }
        } else if (c == u'.' && scale == 0 && digits) {
            scale = 0.1;
        } else {
            return std::nullopt;
        }
    }
    // A scale still at 0.1 means that no digit followed the point, so "2." is refused.
    if (!digits || scale == 0.1) return std::nullopt;
    return value;
}

// Patterns are compiled once per thread; one that fails to compile finds nothing.
const QRegularExpression& regex(const QString& pattern) {
    // Node-based, so references stay valid as patterns are added.
    thread_local std::unordered_map<QString, QRegularExpression> compiled;
    auto it = compiled.find(pattern);
    if (it == compiled.end()) {
        const auto options = QRegularExpression::CaseInsensitiveOption |
                             QRegularExpression::UseUnicodePropertiesOption;
        it = compiled.emplace(pattern, QRegularExpression(pattern, options)).first;
    }
    return it->second;
}

QRegularExpressionMatch firstMatch(const QString& pattern, const QString& text) {
    const QRegularExpression& re = regex(pattern);
    // The default match reports hasMatch() as false, so callers need no separate check for a
    // broken pattern.
    if (!re.isValid()) return {};
    return re.match(text);
}

// The hour assumed when a time of day stands without a number. The last line also catches unknown
// words, so a word added to the patterns needs a line here.
int hourFor(const QString& timeOfDay) {
    if (timeOfDay == u"sabah") return 9;
    if (timeOfDay == u"öğle" || timeOfDay == u"öğlen") return 12;
    if (timeOfDay == u"öğleden sonra" || timeOfDay == u"ikindi") return 15;
    if (timeOfDay == u"akşam") return 20;
    return 22;  // gece
}

// Moves a 12-hour reading into the half of the day that the word implies: "akşam 8" becomes 20,
// "öğle 1" becomes 13 and "gece 11" becomes 23, while "gece 2" stays 2. Hours from 13 up pass
// through unchanged.
int adjusted(int h, const std::optional<QString>& timeOfDay) {
    if (!timeOfDay) return h >= 1 && h <= 7 ? h + 12 : h;  // a bare 5 means 17:00
    const QString& w = *timeOfDay;
    if (w == u"öğle" || w == u"öğlen") return h <= 5 ? h + 12 : h;
    if (w == u"öğleden sonra" || w == u"ikindi" || w == u"akşam") return h < 12 ? h + 12 : h;
    if (w == u"gece") return h >= 7 && h <= 11 ? h + 12 : h;
    return h;  // sabah
}

// The wall-clock time on that day; where the clock skips it, the first
// moment after the gap.
QDateTime wallClock(QDate day, int hour, int minute) {
    const QTime time(hour, minute);
    const QDateTime exact(day, time, Qt::LocalTime);
    // Reading date and time back catches a moment that was shifted out of a clock gap.
    if (exact.isValid() && exact.date() == day && exact.time() == time) return exact;
    // Local time only moves forward within a day of the wanted moment, so the
    // first instant at or past it is found by bisection over UTC seconds.
    const QDateTime wanted(day, time, Qt::UTC);
    auto localOf = [](qint64 s) {
        const QDateTime d = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
        // The local reading is relabelled as UTC so that the comparison below is between
        // wall-clock readings and not between instants.
        return QDateTime(d.date(), d.time(), Qt::UTC);
    };
    // Zone offsets are smaller than 16 hours, so the local reading at lo is before the wanted one
    // and at hi is not. The loop keeps that true until the two are one second apart, which makes
    // hi the first fitting second: with clocks going from 02:00 to 03:00, a wanted 02:30 gives
    // 03:00.
    qint64 lo = wanted.toSecsSinceEpoch() - 16 * 3600;
    qint64 hi = wanted.toSecsSinceEpoch() + 16 * 3600;
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (localOf(mid) >= wanted ? hi : lo) = mid;
    }
    return QDateTime::fromSecsSinceEpoch(hi, Qt::LocalTime);
}

// The next moment after `now` whose local minute and second are 0.
std::optional<QDateTime> nextWholeHour(const QDateTime& now) {
    qint64 s = now.toSecsSinceEpoch();
    // Goes to the next full minute, strictly later: 125 becomes 180, and so does 120. The double
    // remainder keeps this right for negative seconds, before 1970.
    s = s - (((s % 60) + 60) % 60) + 60;
    // Local time is checked minute by minute because some zones are not whole hours away from UTC.
    // Two days bound the search.
    for (int i = 0; i < 2 * 24 * 60; ++i, s += 60) {
        const QDateTime candidate = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
        if (candidate.time().minute() == 0 && candidate.time().second() == 0) return candidate;
    }
    return std::nullopt;
}

QDateTime plusSeconds(const QDateTime& now, double seconds) {
    return now.addMSecs(std::llround(seconds * 1000));
}

// Infinity from an overlong number fails this comparison, so it never reaches the date arithmetic.
bool inSpan(double seconds) {
    return seconds <= TimeParser::kMaxSpanSeconds;
}

bool isTrimmable(char32_t c) {
    return QChar::isSpace(c) || QChar::isPunct(c);
}

}  // namespace

std::optional<TimeParser::Result> TimeParser::parse(const QString& text, const QDateTime& now) {
    const QString padded = " " + text + " ";
    QString work = turkish().toLower(padded);
    // The ranges are found in the lower-case copy but cut from this text. If lowering changed the
    // length, the positions would no longer agree, so the lower-case copy is used and the typed
    // capitals are given up.
    const QString base = padded.size() == work.size() ? padded : work;
    QList<Range> ranges;
    auto record = [&](const QRegularExpressionMatch& m, int group = 0) {
        ranges.append({m.capturedStart(group), m.capturedLength(group)});
    };
    // Spaces of equal length keep the later match positions valid for the base text.
    auto blank = [&](qsizetype start, qsizetype length) {
        work.replace(start, length, QString(length, u' '));
    };
    const QString& words = numberWordPattern();

    // Every N units: answers at once.
    if (auto m = firstMatch("(?<![\\p{L}])her\\s+(\\d+|" + words +
                                ")?\\s*(saatte|saat|dakikada|dakika|dk)(\\s*bir)?(\\s*başı)?"
                                "(?![\\p{L}])",
                            work);
        m.hasMatch()) {
        double n = 1;
        const QString count = m.captured(1);
        // Digits are tried first, then number words; without a count it stays 1. "her yarım
        // saatte" gives 0.5 * 3600 = 1800 s.
        if (!count.isEmpty()) n = decimal(count).value_or(numberWord(count).value_or(1));
        const double interval = n * (m.captured(2).startsWith(u"saat") ? 3600 : 60);
        // An interval outside the limits is neither recorded nor blanked, and the text goes on to
        // the later steps.
        if (interval >= kMinRepeatSeconds && inSpan(interval)) {
            record(m);
            blank(m.capturedStart(), m.capturedLength());
            QDateTime first = plusSeconds(now, interval);
            // With "başı" the first time moves to the full hour: "her saat başı" at 14:20 starts
            // at 15:00 instead of 15:20. If no full hour is found, now plus the interval stands.
            if (turkish().toLower(text).contains(u"başı")) {
                if (auto hour = nextWholeHour(now)) first = *hour;
            }
            return Result{first, clean(base, ranges), interval, false};
        }
    }

    // Daily: "her gün" goes entirely; "her sabah" leaves its time of day.
    bool daily = false;
    if (auto m =
            firstMatch("(?<![\\p{L}])her\\s+(gün|sabah|öğlen|öğle|akşam|gece)(?![\\p{L}])", work);
        m.hasMatch()) {
        daily = true;
        // 3 is the length of "her". The word after it must stay in the working copy, where the
        // time-of-day step finds it and sets the hour.
        const qsizetype length = m.captured(1) == u"gün" ? m.capturedLength() : 3;
        ranges.append({m.capturedStart(), length});
        blank(m.capturedStart(), length);
    }

    // Relative offset: answers when it adds up to something.
    {
        const QRegularExpression& re =
            regex("(\\d+(?:[.,]\\d+)?|" + words +
                  ")\\s*(saniye|sn|dakika|dk|saat)(\\s*(?:sonra|içinde))?");
        double offset = 0;
        for (auto it = re.globalMatch(work); re.isValid() && it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString number = m.captured(1);
            const QString unit = m.captured(2);
            if (number.isEmpty() || unit.isEmpty()) continue;
            // A bare "2 saat" may be a duration and not a time, so a full unit name needs "sonra"
            // or "içinde" in the text or an offset already begun. The short forms "dk" and "sn"
            // are enough alone.
            const bool accepted = offset > 0 || work.contains(u"sonra") ||
                                  !m.captured(3).isEmpty() || unit == u"dk" || unit == u"sn" ||
                                  work.contains(u"içinde");
            if (!accepted) continue;
            QString dotted = number;
            // A decimal comma is typed in Turkish, but decimal() takes only a point: "1,5 saat"
            // becomes 1.5 * 3600 = 5400 s.
            dotted.replace(u',', u'.');
            const double value = decimal(dotted).value_or(numberWord(number).value_or(0));
            const double seconds = unit == u"saat"                        ? 3600
                                   : (unit == u"dakika" || unit == u"dk") ? 60
                                                                          : 1;
            // Parts add up: "1 saat 30 dk sonra" gives 3600 + 1800 = 5400 s.
            offset += value * seconds;
            record(m);
        }
        // A zero or overlong sum is no answer, and the search goes on with day and clock words.
        if (offset > 0 && inSpan(offset)) {
            return Result{plusSeconds(now, offset), clean(base, ranges), std::nullopt, false};
        }
    }

    // Day: an offset from today or a weekday (1 = Sunday).
    std::optional<int> dayOffset;
    std::optional<int> weekday;
    if (auto m = firstMatch("(?<![\\p{L}])(bugün|yarın|öbür gün|ertesi gün|pazartesi|salı|"
                            "çarşamba|perşembe|cumartesi|cuma|pazar)(\\s*günü)?(?![\\p{L}])",
                            work);
        m.hasMatch()) {
        record(m);
        // Starts on Sunday so that index + 1 gives the numbering used below. The day names in the
        // pattern must all be listed here, or indexOf would return -1.
        static const QStringList weekdays{"pazar",    "pazartesi", "salı",     "çarşamba",
                                          "perşembe", "cuma",      "cumartesi"};
        const QString day = m.captured(1);
        if (day == u"bugün")
            dayOffset = 0;
        else if (day == u"yarın")
            dayOffset = 1;
        else if (day == u"öbür gün" || day == u"ertesi gün")
            dayOffset = 2;
        else
            weekday = int(weekdays.indexOf(day)) + 1;
    }

    // Time of day.
    std::optional<QString> timeOfDay;
    if (auto m = firstMatch("(?<![\\p{L}])(sabah|öğleden sonra|öğlen|öğle|ikindi|akşam|gece)"
                            "(?![\\p{L}])",
                            work);
        m.hasMatch()) {
        timeOfDay = m.captured(1);
        record(m);
    }

    // Clock time: the first pattern whose first match is a real clock time wins.
    std::optional<int> hour;
    int minute = 0;
    const char* clockPatterns[] = {
        "(?:saat\\s*)?(\\d{1,2})[:.](\\d{2})(?:'?(?:da|de|ta|te|a|e))?",
        "saat\\s*(\\d{1,2})(?:'?(?:da|de|ta|te|a|e))?(?![\\d])",
        "(?<![\\d])(\\d{1,2})'?(?:da|de|ta|te)(?![\\p{L}])",
    };
    for (int i = 0; i < 3; ++i) {
        // Only the first match of a pattern is looked at; when it is no valid time, the next
        // pattern is tried.
        const auto m = firstMatch(QString::fromUtf8(clockPatterns[i]), work);
        if (!m.hasMatch()) continue;
        const auto h = decimal(m.captured(1));
        if (!h || *h > 23) continue;
        int min = 0;
        if (i == 0) {
            min = int(decimal(m.captured(2)).value_or(0));
            if (min > 59) continue;  // "9:75" is no clock time
        }
        hour = int(*h);
        minute = min;
        record(m);
        break;
    }

    // An hour right after a time of day ("akşam 8").
    if (!hour && timeOfDay) {
        // Runs only without a clock time. Its range includes the time-of-day word recorded above,
        // an overlap that clean() merges.
        const auto m = firstMatch(
            "(?:sabah|öğleden sonra|öğlen|öğle|ikindi|akşam|gece)\\s*(\\d{1,2})(?![\\d])", work);
        if (m.hasMatch()) {
            if (auto h = decimal(m.captured(1)); h && *h <= 23) {
                hour = int(*h);
                minute = 0;
                record(m);
            }
        }
    }

    if (hour) {
        // The time of day decides the half of the day even when it stands apart from the number. A
        // bare "3:30" becomes 15:30.
        hour = adjusted(*hour, timeOfDay);
    } else if (timeOfDay) {
        hour = hourFor(*timeOfDay);
        minute = 0;
    } else if (dayOffset || weekday || daily) {
        // A day or "her gün" without an hour means 09:00.
        hour = 9;
        minute = 0;
    } else {
        return std::nullopt;
    }

    const QDate today = now.toLocalTime().date();
    QDateTime date;
    if (dayOffset) {
        date = wallClock(today.addDays(*dayOffset), *hour, minute);
    } else if (weekday) {
        // Monday is 1 in Qt and becomes 2; Sunday is 7 and becomes 1.
        const int todayWeekday = today.dayOfWeek() % 7 + 1;  // Qt counts from Monday
        // Days ahead, from 0 to 6: on a Wednesday (4), Monday (2) gives (2 - 4 + 7) % 7 = 5.
        // Adding 7 keeps the remainder from going negative.
        int k = (*weekday - todayWeekday + 7) % 7;
        // Today's weekday with its time reached or past means the same day next week.
        if (k == 0 && wallClock(today, *hour, minute) <= now) k = 7;
        date = wallClock(today.addDays(k), *hour, minute);
    } else {
        // A day word never rolls forward; a bare time already past means tomorrow.
        date = wallClock(today, *hour, minute);
        // Daily repeats without a day word come through here too: "her gün 8'de" typed at 10:00
        // first comes tomorrow at 08:00.
        if (date <= now) date = wallClock(today.addDays(1), *hour, minute);
    }
    return Result{date, clean(base, ranges), std::nullopt, daily};
}

// Cuts the ranges out of the text, then tidies spaces, edge punctuation and the first letter. The
// ranges must refer to this same text, padding included.
QString TimeParser::clean(const QString& text, QList<Range> removing) {
    QString result = text;
    removing.removeIf(
        [&](const Range& r) { return r.first < 0 || r.first + r.second > text.size(); });
    // Pairs sort by start and then by length, so the merge needs to look only at the last range
    // kept.
    std::sort(removing.begin(), removing.end());
    // Overlapping ranges (a time of day inside "akşam 8") go as one.
    QList<Range> merged;
    for (const Range& r : removing) {
        if (!merged.isEmpty() && r.first < merged.last().first + merged.last().second) {
            Range& last = merged.last();
            // The joined range ends at the later of the two ends: (1, 5) and (1, 7) become (1, 7).
            last.second = std::max(last.first + last.second, r.first + r.second) - last.first;
        } else {
            merged.append(r);
        }
    }
    // From back to front, as each replacement shifts only the text behind it. The single space
    // keeps the words on both sides apart.
    for (auto it = merged.crbegin(); it != merged.crend(); ++it) {
        result.replace(it->first, it->second, QStringLiteral(" "));
    }
    static const QRegularExpression spaces("\\s+", QRegularExpression::UseUnicodePropertiesOption);
    result.replace(spaces, " ");

    // Trimming works on whole code points, so a surrogate pair is never tested or cut in half.
    const QList<uint> points = result.toUcs4();
    qsizetype from = 0;
    qsizetype to = points.size();
    while (from < to && isTrimmable(points[from])) ++from;
    while (to > from && isTrimmable(points[to - 1])) --to;
    result =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + from), to - from);
    // A note made only of time words leaves an empty remainder.
    if (result.isEmpty()) return result;

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, result);
    // The first letter is taken as a whole grapheme, with its combining marks. The minimum of 1
    // guards against the -1 given when there is no boundary.
    const qsizetype first = std::max<qsizetype>(1, graphemes.toNextBoundary());
    // Turkish casing turns "ilaç" into "İlaç", with the dot kept.
    return turkish().toUpper(result.left(first)) + result.mid(first);
}
