#include "keepsakes/CountdownState.h"

#include "cloud/TextLimits.h"
#include "platform/Json.h"

#include <cmath>

QJsonObject CountdownState::toJson() const {
    if (!countdown) return {};
    return {{"countdown",
             QJsonObject{{"date", Json::fromDate(countdown->date)}, {"title", countdown->title}}}};
}

namespace {

// Far more than the title keeps once trimmed, and still cheap to trim and cut.
constexpr int kTitleRead = 1024;

}  // namespace

std::optional<CountdownState> CountdownState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonValue c = value.toObject().value("countdown");
    if (c.isUndefined() || c.isNull()) return CountdownState{};
    const QJsonValue date = c.toObject().value("date");
    const QJsonValue title = c.toObject().value("title");
    if (!c.isObject() || !date.isDouble() || !title.isString()) return std::nullopt;
    // Checked before it becomes a date: no calendar sees a date beyond.
    const double seconds = date.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > Countdown::kFarthestSeconds)
        return std::nullopt;
    return CountdownState{
        Countdown{Json::toDate(seconds), TextLimits::cut(title.toString(), kTitleRead)}};
}
