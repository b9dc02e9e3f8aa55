#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The user's one-hour snooze, which holds arrivals back, and the night quiet,
// which only silences sounds.
namespace Quiet {

// "nightQuiet", on when absent; writing posts vendrixDataChanged.
bool nightEnabled();
void setNightEnabled(bool on);

// "snoozeUntil"; none removes it. Writing posts vendrixDataChanged.
std::optional<QDateTime> snoozeUntil();
void setSnoozeUntil(const std::optional<QDateTime>& until);

// 23:00 to 07:59 local time.
bool isNight();
bool snoozed();
// Sounds stay silent while this holds; arrivals are never held for it.
bool nightMuted();
// What holds arrivals back: exactly a running snooze.
bool isActive();

void snooze(double minutes);
void wake();
// While snoozed, the remaining minutes rounded up; none otherwise.
std::optional<QString> label();

}  // namespace Quiet
