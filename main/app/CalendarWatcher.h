#pragma once

#include "platform/CalendarSource.h"
#include "platform/RunLoop.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// About ten minutes before a timed event the character brings a note that
// names it: while switched on, the calendars are looked at every 30 s and
// each upcoming event becomes one calendar reminder. Also lists the rest of
// today for the morning card and shows the next event on demand.
class CalendarWatcher {
  public:
    static constexpr double kPollSeconds = 30;
    static constexpr double kLookAheadSeconds = 660;  // 11 minutes
    static constexpr int kNoticeMinutes = 10;

    struct Upcoming {
        QDateTime start;
        QString title;
    };

    static CalendarWatcher& shared();
    CalendarWatcher() = default;

    bool enabled() const { return enabled_; }
    // On asks for access to the calendars; the completion gets the outcome,
    // which is also stored under "calendarEnabled". Off is immediate.
    void setEnabled(bool on, std::function<void(bool)> completion);

    // Today's remaining timed events, earliest first; empty while off.
    QList<Upcoming> todayEvents() const;
    // A calendar note for the next event in 12 hours, or for a sample event
    // while off or when there is none.
    void showNextOrDemo();

    // "<identifier, else title>|<start in seconds since 1970>", so an event
    // moved to another time is announced again.
    static QString key(const CalendarEvent& event);
    const QSet<QString>& notified() const { return notified_; }

  private:
    void poll();

    Timer timer_;
    QSet<QString> notified_;
    bool enabled_ = false;
};
