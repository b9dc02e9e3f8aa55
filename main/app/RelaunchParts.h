#pragma once

class Shell;

// What a restart brings back (platform/Relaunch): the home window and its
// page, the keepsake box and its tab, the countdown and character windows,
// the card being read, the partner's trip with the time it has left, and
// each window where something is being written with what it holds.
namespace RelaunchParts {

void keep(Shell& shell);

}  // namespace RelaunchParts
