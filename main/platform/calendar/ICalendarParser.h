#pragma once

#include "platform/CalendarSource.h"

#include <QByteArray>

// Reads iCalendar text with libical. Recurring events are expanded (RRULE,
// RDATE, EXDATE, moved occurrences); times with a TZID follow that zone,
// floating ones the local time.
namespace ICalendarParser {

// The occurrences of one file's text that start in [from, to).
QList<CalendarEvent> parse(const QByteArray& text, const QDateTime& from, const QDateTime& to);

}  // namespace ICalendarParser
