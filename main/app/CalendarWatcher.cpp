/*
 * Turns upcoming timed calendar events into calendar reminders and lists what remains of today.
 * Switching on asks for calendar access; a grant starts a repeating timer, and its polls hand
 * newly near events to ReminderStore. The keys in notified_ keep one poll from repeating another's
 * note, while the on-demand note neither reads nor adds to them. The enabled_ flag gates the list
 * and the on-demand lookup; polling depends on the timer alone.
 */
#include "app/CalendarWatcher.h"

#include "notes/Reminder.h"
#include "notes/ReminderStore.h"
#include "notes/TimeLabel.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "platform/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Rounds part minutes up, so a start still ahead gives at least 1: 600000 ms is 10, 600001 ms is
// 11.
int minutesUntil(const QDateTime& start, const QDateTime& now) {
    return int(std::ceil(double(now.msecsTo(start)) / 60000.0));
}

QString titleOf(const CalendarEvent& event) {
    return event.title.isEmpty() ? T("Etkinlik") : event.title;
}

// Timed events after `now`, in the calendars' order.
QList<CalendarEvent> timedAfter(const QDateTime& now, const QDateTime& end) {
    QList<CalendarEvent> kept;
    for (const CalendarEvent& e : CalendarSource::current().events(now, end)) {
        if (!e.allDay && e.start > now) kept << e;
    }
    return kept;
}

// The note is due at once and expires when the event starts, since its countdown means nothing
// after that.
void addNote(const QString& text, const QDateTime& start, const QDateTime& now) {
    ReminderStore::shared().add(
        Reminder{.kind = Reminder::Kind::calendar, .text = text, .due = now, .expires = start});
}

}  // namespace

CalendarWatcher& CalendarWatcher::shared() {
    return Services::get<CalendarWatcher>();
}

QString CalendarWatcher::key(const CalendarEvent& event) {
    const QString id = !event.identifier.isEmpty() ? event.identifier : event.title;
    // The shortest decimal that reads back as the same seconds, always with
    // a fraction (whole seconds end in ".0").
    const double seconds = double(event.start.toMSecsSinceEpoch()) / 1000.0;
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed).ptr;
    // to_chars writes no terminating zero, so the length comes from its end pointer. 1700000000500
    // ms gives "1700000000.5".
    QString number = QString::fromLatin1(buffer, int(end - buffer));
    if (!number.contains('.')) number += ".0";
    return id + "|" + number;
}

void CalendarWatcher::setEnabled(bool on, std::function<void(bool)> completion) {
    if (!on) {
        // The notified_ keys stay, so switching on again does not repeat notes already given.
        enabled_ = false;
        timer_.stop();
        Settings::set("calendarEnabled", false);
        if (completion) completion(false);
        return;
    }
    const bool granted = CalendarSource::current().access();
    // The answer comes back later, as a permission prompt's would.
    wait(0, [this, granted, completion = std::move(completion)] {
        enabled_ = granted;
        Settings::set("calendarEnabled", granted);
        if (granted) {
            timer_.start(kPollSeconds, [this] { poll(); });
            // Looks straight away, so an event already close need not wait for a tick.
            poll();
        } else {
            timer_.stop();
        }
        if (completion) completion(granted);
    });
}

void CalendarWatcher::poll() {
    const QDateTime now = RunLoop::now();
    for (const CalendarEvent& e :
         CalendarSource::current().events(now, now.addMSecs(qint64(kLookAheadSeconds * 1000)))) {
        if (e.allDay) continue;
        const QString k = key(e);
        if (notified_.contains(k) || e.start <= now) continue;
        // Rounded up, so 11 means "not yet": the next poll, 30 s later, takes it.
        const int minutes = minutesUntil(e.start, now);
        if (minutes > kNoticeMinutes) continue;
        // Marked only once inside the notice window. At 10 min 20 s the count is 11 and the event
        // stays unmarked; 30 s later it is 10 and the note goes out.
        notified_.insert(k);
        addNote(T("%@ dk sonra\n%@", QString::number(minutes), titleOf(e)), e.start, now);
    }
}

QList<CalendarWatcher::Upcoming> CalendarWatcher::todayEvents() const {
    if (!enabled_) return {};
    const QDateTime now = RunLoop::now();
    const QDateTime localNow = now.toLocalTime();
    QDateTime end(localNow.date(), QTime(23, 59), Qt::LocalTime);
    // In the day's last minute 23:59 has already passed, so the range shrinks to almost nothing
    // instead of running backwards.
    if (!end.isValid() || end < localNow) end = localNow;
    // Inclusive of an event at 23:59 itself.
    QList<CalendarEvent> events = timedAfter(now, end.addMSecs(1));
    // Stable, so events with equal starts keep the calendars' order.
    std::stable_sort(
        events.begin(), events.end(),
        [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
    QList<Upcoming> list;
    for (const CalendarEvent& e : events) list << Upcoming{e.start, titleOf(e)};
    return list;
}

void CalendarWatcher::showNextOrDemo() {
    const QDateTime now = RunLoop::now();
    // The sample stands ten minutes ahead, and stays in use when the lookup finds nothing.
    QDateTime start = now.addSecs(600);
    QString title = T("Tasarım toplantısı (örnek)");
    if (enabled_) {
        const QList<CalendarEvent> events = timedAfter(now, now.addSecs(43200));
        // The earliest; on equal starts the first in the calendars' order.
        const auto next = std::min_element(
            events.begin(), events.end(),
            [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
        if (next != events.end()) {
            start = next->start;
            title = titleOf(*next);
        }
    }
    const int minutes = minutesUntil(start, now);
    // Up to 90 minutes is counted in minutes; from 91 on, TimeLabel words the time.
    const QString when =
        minutes <= 90 ? T("%@ dk sonra", QString::number(minutes)) : TimeLabel::text(start, now);
    addNote(when + "\n" + title, start, now);
}
