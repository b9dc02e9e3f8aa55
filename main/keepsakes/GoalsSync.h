#pragma once

#include "cloud/SharedStates.h"
#include "keepsakes/Goal.h"

#include <QList>

#include <functional>

// The savings goals' shared-state row ("goals"): the goals with every
// deposit's side seen from the pair's creator.
namespace GoalsSync {

inline constexpr char kKey[] = "goals";

// `read` gives the store's goals, `apply` replaces them without handing the
// change back. A pulled row wins; a goal it lacks stays only when it was made
// after the row was written, and then goes up.
SharedState of(std::function<QList<Goal>()> read, std::function<void(const QList<Goal>&)> apply);

}  // namespace GoalsSync
