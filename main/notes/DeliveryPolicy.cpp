/*
 * Picks the delivery style from the note's kind, the chosen animation style, the power mode and
 * the time of the last full delivery. style() only reads that time, so a caller that plays the
 * full scene has to call recordFull() for the gap to count.
 */
#include "notes/DeliveryPolicy.h"

#include "platform/PowerProfile.h"
#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

namespace {
const QString kAnimationKey = "animationStyle";
constexpr qint64 kFullGapMs = 7200 * 1000;

QString lastFullKey(Reminder::Kind kind) {
    return Storage::key("lastFull." + Reminder::rawValue(kind));
}
}  // namespace

namespace DeliveryPolicy {

AnimationStyle animation() {
    return AnimationStyles::fromRaw(Settings::string(kAnimationKey))
        .value_or(AnimationStyle::balanced);
}

void setAnimation(AnimationStyle style) {
    Settings::set(kAnimationKey, AnimationStyles::rawValue(style));
}

Style style(const Reminder& reminder) {
    if (reminder.kind != Reminder::Kind::partner) return Style::quick;
    const AnimationStyle chosen = animation();
    if (chosen == AnimationStyle::simple) return Style::quick;
    // Tested before the show style, so low power overrides that choice too.
    if (PowerProfile::current().lowPowerMode()) return Style::quick;
    if (chosen == AnimationStyle::show) return Style::full;
    auto last = Settings::date(lastFullKey(reminder.kind));
    if (!last) return Style::full;
    // After a full delivery at 12:00, a note at exactly 14:00 is still quick and one a millisecond
    // later is full.
    return last->msecsTo(RunLoop::now()) > kFullGapMs ? Style::full : Style::quick;
}

void recordFull(Reminder::Kind kind) {
    Settings::set(lastFullKey(kind), RunLoop::now());
}

}  // namespace DeliveryPolicy
