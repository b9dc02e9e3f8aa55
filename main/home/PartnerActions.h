#pragma once

#include "moments/Surprise.h"
#include "platform/EventKind.h"

#include <QString>

#include <functional>

// The callbacks that play the partner's side on this computer, for the
// partner test panel; the shell fills them in.
struct PartnerActions {
    std::function<void()> heart;
    std::function<void()> missYou;
    std::function<void()> goodnight;
    std::function<void(const QString& note)> knock;
    // peek, window or notch
    std::function<void(EventKind kind)> visit;
    std::function<void(const Surprise& surprise)> surprise;
    std::function<void(double minutes, const QString& note)> journey;
    std::function<void(const QString& text)> clip;
};
