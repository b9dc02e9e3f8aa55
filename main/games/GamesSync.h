#pragma once

#include "cloud/SharedStates.h"
#include "games/GamesState.h"

#include <functional>

// The games' shared-state row ("games"): the state seen from the pair's
// creator, merged game by game.
namespace GamesSync {

inline constexpr char kKey[] = "games";

// `read` gives the store's games; `merge` takes a received state seen from
// this side and says whether some local game was newer.
SharedState of(std::function<GamesState()> read, std::function<bool(const GamesState&)> merge);

}  // namespace GamesSync
