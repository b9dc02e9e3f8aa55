#pragma once

#include "keepsakes/Countdown.h"

#include <QJsonObject>

#include <optional>

// The stored and exchanged countdown record; the countdown has no sides.
struct CountdownState {
    std::optional<Countdown> countdown{};

    bool operator==(const CountdownState&) const = default;

    // {"countdown": {"date": seconds, "title": text}}, or {} without one.
    QJsonObject toJson() const;
    static std::optional<CountdownState> fromJson(const QJsonValue& value);
};
