#pragma once

#include "platform/RunLoop.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The morning card: one note that sums up the user's day (the date, the next
// calendar events, the notes still due today and the open shared-list
// entries), added to the reminder store to be delivered at once.
class MorningCard {
  public:
    struct Event {
        QDateTime start;
        QString title;
    };

    static MorningCard& shared();
    MorningCard();

    // Today's remaining timed events, earliest first; the composition installs the
    // calendar watcher here. Without it there are no event lines.
    static std::function<QList<Event>()>& todayEvents();
    // Where it is kept: a service of the program, set by the composition.
    struct Hooks {
        std::function<QList<Event>()> todayEvents;
    };

    // Stores today's day key, composes the text and adds the morning note;
    // every call adds one.
    void show();
    // The once-a-day mode: between 06:00 and 11:59, while the user is at the
    // computer, at most once per day. The program never starts it.
    void start();
    // The current date as "yyyy-MM-dd" in UTC.
    static QString todayKey();
    // The card's text: the date line and at most five lines after it.
    QString compose() const;

  private:
    void check();

    static constexpr double kTickSeconds = 60;
    static constexpr double kFirstCheckSeconds = 5;
    static constexpr double kActiveWithinSeconds = 60;
    static constexpr int kMaxEvents = 3;
    static constexpr int kMaxReminders = 2;
    static constexpr int kMaxLines = 5;

    std::unique_ptr<Timer> timer_;
    QString key_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
