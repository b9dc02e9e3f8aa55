#pragma once

#include "platform/CalendarSource.h"

#include <QByteArray>

// Calendars as iCalendar files (*.ics, in sub-folders too) in one folder,
// read with libical. Access is granted while the folder can be read.
// Recurring events are expanded (RRULE, RDATE, EXDATE, moved occurrences);
// times with a TZID follow that zone, floating ones the local time.
class ICalendarFolder : public CalendarSource {
  public:
    // The folder named by the "calendarFolder" setting at each call, else
    // "<XDG data>/calendars".
    ICalendarFolder() = default;
    explicit ICalendarFolder(QString folder);

    static constexpr const char* kSetting = "calendarFolder";
    QString folder() const;

    bool access() override;
    QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to) override;

    // The occurrences of one file's text.
    static QList<CalendarEvent> parse(const QByteArray& text, const QDateTime& from,
                                      const QDateTime& to);

  private:
    QString folder_;
};
