#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// One occurrence of a calendar event.
struct CalendarEvent {
    QString identifier;  // the same for every occurrence of one event; may be empty
    QString title;       // may be empty
    QDateTime start;
    bool allDay = false;

    bool operator==(const CalendarEvent&) const = default;
};

// The user's calendars.
class CalendarSource {
  public:
    virtual ~CalendarSource() = default;
    // Whether the calendars may be read now.
    virtual bool access() = 0;
    // The occurrences of every calendar that start in [from, to), in the
    // calendars' own order (each event's occurrences earliest first).
    virtual QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to) = 0;

    // The source the program asks: the iCalendar folder unless a test put
    // another in place.
    static CalendarSource& current();
    // Puts `source` in place of the folder; none brings the folder back.
    static void use(std::shared_ptr<CalendarSource> source);
};

// Answers whatever a test sets.
class FakeCalendarSource : public CalendarSource {
  public:
    bool granted = true;
    QList<CalendarEvent> all;
    bool access() override { return granted; }
    QList<CalendarEvent> events(const QDateTime& from, const QDateTime& to) override {
        QList<CalendarEvent> found;
        for (const CalendarEvent& e : all) {
            if (e.start >= from && e.start < to) found << e;
        }
        return found;
    }
};
