#pragma once

#include "platform/CalendarSource.h"

#include <QByteArray>

// Calendars as iCalendar files (*.ics, in sub-folders too) in one folder,
// read by the calendar module. Access is granted while the folder can be read.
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

    // The occurrences of one file's text; none when the calendar module
    // cannot be loaded.
    static QList<CalendarEvent> parse(const QByteArray& text, const QDateTime& from,
                                      const QDateTime& to);

  private:
    QString folder_;
};
