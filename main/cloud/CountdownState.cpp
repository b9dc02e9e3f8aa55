/*
 * Converts the countdown to and from JSON: no countdown is written as an empty object, which reads
 * back as an empty state, while a malformed value gives nullopt and so is not mistaken for a
 * cleared countdown.
 */
#include "cloud/CountdownState.h"

#include "platform/Json.h"

QJsonObject CountdownState::toJson() const {
    if (!countdown) return {};
    return {{"countdown",
             QJsonObject{{"date", Json::fromDate(countdown->date)}, {"title", countdown->title}}}};
}

std::optional<CountdownState> CountdownState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonValue c = value.toObject().value("countdown");
    if (c.isUndefined() || c.isNull()) return CountdownState{};
    auto date = Json::toDate(c.toObject().value("date"));
    const QJsonValue title = c.toObject().value("title");
    if (!c.isObject() || !date || !title.isString()) return std::nullopt;
    return CountdownState{Countdown{*date, title.toString()}};
}
