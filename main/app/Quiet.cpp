/*
 * Stores the night switch and the snooze's end in Settings and works its answers out from them and
 * the clock at each call, so no cached state has to be kept in step. The setters announce each
 * write through NotificationHub; a snooze that simply runs out announces nothing here.
 */
#include "app/Quiet.h"

#include "platform/Lang.h"
#include "platform/NotificationHub.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"

#include <cmath>

namespace {
const QString kNightKey = "nightQuiet";
const QString kSnoozeKey = "snoozeUntil";

bool nightHour() {
    const int hour = RunLoop::now().toLocalTime().time().hour();
    // The span crosses midnight, hence "or": hours 23 and 7 are inside, 8 and 22 are not.
    return hour >= 23 || hour < 8;
}
}  // namespace

namespace Quiet {

bool nightEnabled() {
    return Settings::boolean(kNightKey, true);
}

void setNightEnabled(bool on) {
    Settings::set(kNightKey, on);
    emit NotificationHub::shared().vendrixDataChanged();
}

std::optional<QDateTime> snoozeUntil() {
    return Settings::date(kSnoozeKey);
}

void setSnoozeUntil(const std::optional<QDateTime>& until) {
    if (until) {
        Settings::set(kSnoozeKey, *until);
    } else {
        Settings::remove(kSnoozeKey);
    }
    emit NotificationHub::shared().vendrixDataChanged();
}

bool isNight() {
    return nightHour();
}

bool snoozed() {
    auto until = snoozeUntil();
    return until && *until > RunLoop::now();
}

bool nightMuted() {
    return nightEnabled() && nightHour();
}

bool isActive() {
    return snoozed();
}

void snooze(double minutes) {
    setSnoozeUntil(RunLoop::now().addMSecs(qint64(std::llround(minutes * 60'000))));
}

void wake() {
    setSnoozeUntil(std::nullopt);
}

std::optional<QString> label() {
    auto until = snoozeUntil();
    // One reading of the clock serves both the test and the subtraction, so the count is at least
    // 1: 90 seconds left gives 1.5, shown as 2.
    const QDateTime now = RunLoop::now();
    if (!until || *until <= now) return std::nullopt;
    const auto minutes = qint64(std::ceil(double(now.msecsTo(*until)) / 60'000.0));
    return T("🔕 Sessiz · %@ dk kaldı", QString::number(minutes));
}

}  // namespace Quiet
