#pragma once

#include "notes/AnimationStyle.h"
#include "notes/Reminder.h"

// Whether a due note arrives with the full character scene or as a quick card.
namespace DeliveryPolicy {

enum class Style { full, quick };

// "animationStyle"; balanced when absent or unknown. Writing posts nothing.
AnimationStyle animation();
void setAnimation(AnimationStyle style);

// Quick for every kind but partner, for "Sade" and in low-power mode; full
// for "Şov"; for "Dengeli" full unless a full delivery of the kind was
// recorded at most two hours ago.
Style style(const Reminder& reminder);
// Stores now as the last full delivery of the kind ("lastFull.<kind>").
void recordFull(Reminder::Kind kind);

}  // namespace DeliveryPolicy
