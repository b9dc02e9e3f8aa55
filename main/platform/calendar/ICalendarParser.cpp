/*
 * Turns iCalendar text into a flat list of event occurrences that start inside a half-open time
 * window. parse goes over the events twice: it first collects the instants that moved occurrences
 * replace, grouped by UID, then expands each event through starts, which leaves those instants
 * out. Times pass through toDateTime on the way, so that starts, exclusions and window limits
 * compare as instants whatever zone they were written in. The component tree has to live until
 * parse returns, because the event and property pointers lead into it.
 */
#include "platform/calendar/ICalendarParser.h"

#include "platform/CalendarModule.h"

#include <QHash>
#include <QSet>

#include <libical/ical.h>

namespace {

// A daily event from years back is walked from its first day; this bounds
// the walk for rules that would never reach the window.
constexpr int kMaxOccurrences = 100000;

// Frees a libical component when it goes.
struct Component {
    // Null when parsing failed. The struct owns the whole tree, so a copy of it would free the
    // tree twice.
    icalcomponent* c;
    ~Component() {
        if (c) icalcomponent_free(c);
    }
};

// The zone a property's TZID names: the file's own VTIMEZONE first, then
// libical's built-in zones; none for UTC and floating times.
icaltimezone* zoneOf(icalproperty* prop, icalcomponent* root) {
    icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (!param) return nullptr;
    const char* tzid = icalparameter_get_tzid(param);
    if (!tzid) return nullptr;
    if (icaltimezone* own = icalcomponent_get_timezone(root, tzid)) return own;
    // The first lookup expects the prefixed ids libical writes itself, the second a plain location
    // name such as Europe/Berlin.
    if (icaltimezone* builtin = icaltimezone_get_builtin_timezone_from_tzid(tzid)) return builtin;
    return icaltimezone_get_builtin_timezone(tzid);
}

// A null time becomes an invalid QDateTime, which callers have to test for. A pure date becomes
// local midnight, whatever the zone. A time with a zone is returned in UTC: 09:00 in a zone two
// hours ahead comes back as 07:00 UTC.
QDateTime toDateTime(icaltimetype t, icaltimezone* zone) {
    if (icaltime_is_null_time(t)) return {};
    if (t.is_date) return QDateTime(QDate(t.year, t.month, t.day), QTime(0, 0), Qt::LocalTime);
    if (icaltime_is_utc(t)) {
        return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), Qt::UTC);
    }
    if (zone) {
        icaltimetype utc = t;
        icaltimezone_convert_time(&utc, zone, icaltimezone_get_utc_timezone());
        return QDateTime(QDate(utc.year, utc.month, utc.day),
                         QTime(utc.hour, utc.minute, utc.second), Qt::UTC);
    }
    // Floating: the same wall-clock time wherever the user is.
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second),
                     Qt::LocalTime);
}

QString text(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// The occurrence starts of one event: DTSTART, its RRULEs and RDATEs,
// without EXDATEs and without the instants `moved` replaces.
QList<QDateTime> starts(icalcomponent* event, icalcomponent* root, icalproperty* dtstartProp,
                        const QDateTime& to, const QSet<qint64>& moved) {
    const icaltimetype dtstart = icalproperty_get_dtstart(dtstartProp);
    icaltimezone* zone = zoneOf(dtstartProp, root);
    QList<QDateTime> found;
    // DTSTART counts as an occurrence even if the rule does not produce it. If the rule does, the
    // copy is dropped after sorting.
    found << toDateTime(dtstart, zone);

    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        // The rule runs on the wall-clock time of DTSTART and each result is converted on its own,
        // so a weekly 09:00 stays at 09:00 when daylight saving changes.
        icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(p), dtstart);
        if (!it) continue;
        for (int n = 0; n < kMaxOccurrences; ++n) {
            const icaltimetype next = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(next)) break;
            const QDateTime at = toDateTime(next, zone);
            // A rule yields its times in ascending order, so the first one at or past `to` ends
            // the walk. Times before the window are kept here and dropped by parse.
            if (!at.isValid() || at >= to) break;
            found << at;
        }
        icalrecur_iterator_free(it);
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
        // An RDATE holds either a time or a period; of a period only the start is used.
        const icaltimetype t = icaltime_is_null_time(r.time) ? r.period.start : r.time;
        found << toDateTime(t, zoneOf(p, root));
    }
    // Seconds since the epoch make an EXDATE written in UTC match an occurrence written with a
    // TZID.
    QSet<qint64> excluded = moved;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const QDateTime at = toDateTime(icalproperty_get_exdate(p), zoneOf(p, root));
        if (at.isValid()) excluded << at.toSecsSinceEpoch();
    }

    // Sorting puts equal starts next to each other, so comparing with the last one kept finds
    // every duplicate.
    std::sort(found.begin(), found.end());
    QList<QDateTime> kept;
    for (const QDateTime& at : found) {
        if (!at.isValid() || excluded.contains(at.toSecsSinceEpoch())) continue;
        if (!kept.isEmpty() && kept.last() == at) continue;  // an RDATE repeating the rule
        kept << at;
    }
    return kept;
}

}  // namespace

namespace ICalendarParser {

QList<CalendarEvent> parse(const QByteArray& data, const QDateTime& from, const QDateTime& to) {
    // Runs once, before the first parse: malformed input must make libical return an error instead
    // of aborting the process.
    static const bool quiet = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    Q_UNUSED(quiet);
    Component root{icalparser_parse_string(data.constData())};
    if (!root.c) return {};

    QList<icalcomponent*> events;
    // A text may hold a bare event, which is then the root itself; otherwise the root's direct
    // children are searched.
    if (icalcomponent_isa(root.c) == ICAL_VEVENT_COMPONENT) {
        events << root.c;
    } else {
        for (icalcomponent* e = icalcomponent_get_first_component(root.c, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(root.c, ICAL_VEVENT_COMPONENT)) {
            events << e;
        }
    }

    // Occurrences that were moved or changed are events of their own.
    QHash<QString, QSet<qint64>> moved;
    // This pass has to finish before any expansion, since an override may stand before or after
    // its series. If a 09:00 occurrence moves to 11:00, 09:00 is noted here and the override adds
    // 11:00 below.
    for (icalcomponent* e : events) {
        icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        if (!rid) continue;
        const QDateTime at = toDateTime(icalproperty_get_recurrenceid(rid), zoneOf(rid, root.c));
        if (at.isValid()) moved[text(icalcomponent_get_uid(e))] << at.toSecsSinceEpoch();
    }

    QList<CalendarEvent> found;
    for (icalcomponent* e : events) {
        icalproperty* dtstart = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        if (!dtstart) continue;
        const QString uid = text(icalcomponent_get_uid(e));
        const bool allDay = icalproperty_get_dtstart(dtstart).is_date;
        const bool isOverride = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        // An override stands for its own DTSTART only and is not expanded.
        const QList<QDateTime> all =
            isOverride ? QList<QDateTime>{toDateTime(icalproperty_get_dtstart(dtstart),
                                                     zoneOf(dtstart, root.c))}
                       : starts(e, root.c, dtstart, to, moved.value(uid));
        for (const QDateTime& at : all) {
            // DTSTART and RDATEs may also lie past `to`. With the end excluded, adjoining windows
            // do not report an occurrence twice.
            if (at < from || at >= to) continue;
            found << CalendarEvent{.identifier = uid,
                                   .title = text(icalcomponent_get_summary(e)),
                                   .start = at,
                                   .allDay = allDay};
        }
    }
    return found;
}

}  // namespace ICalendarParser

// C linkage keeps the symbol name unmangled, so it can be looked up by name. The table is static
// and must not be freed by the caller.
extern "C" Q_DECL_EXPORT const CalendarModule* zinvo_calendar_module() {
    static const CalendarModule module{.parse = ICalendarParser::parse};
    return &module;
}
