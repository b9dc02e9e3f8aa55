#pragma once

#include "platform/CalendarSource.h"

#include <QByteArray>

// What the calendar module hands out: the iCalendar reader on libical. It is
// loaded the first time a calendar is read.
struct CalendarModule {
    // The occurrences in one iCalendar file's text that start in [from, to).
    QList<CalendarEvent> (*parse)(const QByteArray& text, const QDateTime& from,
                                  const QDateTime& to);

    // The module next to the executable (or the one a test put in place),
    // loaded on the first call; null when it cannot be loaded.
    static const CalendarModule* get();
    // The module in `folder`, null when it cannot be loaded.
    static const CalendarModule* load(const QString& folder);
    // Tests: the module linked into the test program in place of the file.
    static void use(const CalendarModule* module);
};

// The module's entry point.
extern "C" const CalendarModule* zinvo_calendar_module();
