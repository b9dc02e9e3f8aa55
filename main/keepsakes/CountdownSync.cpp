/*
 * Wires four callbacks into one shared-state row: `read` supplies what is encoded, while a
 * received row is parsed, adopted and then announced.
 */
#include "keepsakes/CountdownSync.h"

SharedState CountdownSync::of(std::function<CountdownState()> read,
                              std::function<bool(const CountdownState&)> apply,
                              std::function<std::optional<QString>()> label,
                              std::function<void(const QString&)> announce) {
    return SharedState{
        .key = CountdownSync::kKey,
        .encode = [read](bool) { return QJsonValue(read().toJson()); },
        .merge =
            [apply, label, announce](const SharedState::Received& row) {
                const auto state = CountdownState::fromJson(row.value);
                // A row that does not parse never reaches `apply`, and an unchanged countdown is
                // not announced.
                if (!state || !apply(*state)) return false;
                if (const auto text = label()) announce("📅 " + *text);
                return false;
            },
    };
}
