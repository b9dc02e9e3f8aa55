#pragma once

#include <functional>

// A logout or a kill asks the program to end with SIGTERM, a terminal with
// SIGINT: both quit through the event loop, so that what is written last is
// on the disk before the process goes.
namespace QuitSignals {

// Catches SIGTERM and SIGINT from here on: the handler only writes a byte to
// a pipe, and the event loop reads it and calls `quit`.
void install(std::function<void()> quit);

// Hands every pending write to the disk and waits for it (settings, data
// files); false when one of them could not be written.
bool flushAll();

}  // namespace QuitSignals
