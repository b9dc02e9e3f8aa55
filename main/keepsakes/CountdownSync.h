#pragma once

#include "cloud/SharedStates.h"
#include "keepsakes/CountdownState.h"

#include <QString>

#include <functional>
#include <optional>

// The countdown's shared-state row ("countdown"), the same on both sides.
namespace CountdownSync {

inline constexpr char kKey[] = "countdown";

// `read` gives the store's state; `apply` adopts a received one and says
// whether a changed countdown is now set, which is then announced with its
// `label`. The row never goes back up from a merge.
SharedState of(std::function<CountdownState()> read,
               std::function<bool(const CountdownState&)> apply,
               std::function<std::optional<QString>()> label,
               std::function<void(const QString&)> announce);

}  // namespace CountdownSync
