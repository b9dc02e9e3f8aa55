#pragma once

#include "cloud/SharedStates.h"
#include "notes/ListState.h"

#include <functional>

// The shared list's shared-state row ("list"): the entries, each seen from
// the pair's creator, and the removals.
namespace ListSync {

inline constexpr char kKey[] = "list";

// `read` gives the list's state, `apply` replaces it without handing the
// change back.
// `row`, when given, is the row's text joined from the entries as stored.
SharedState of(std::function<ListState()> read, std::function<void(const ListState&)> apply,
               std::function<QByteArray(bool asCreator)> row = {});

}  // namespace ListSync
