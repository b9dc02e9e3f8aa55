#pragma once

// Starting the program afresh, as a language change needs.
namespace Relaunch {

// Starts a new instance with the same arguments once this one has ended,
// then quits this one. The new instance waits for the old process to be
// gone, so the one-program-per-profile rule does not send it back.
void now();

}  // namespace Relaunch
