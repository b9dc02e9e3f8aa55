#pragma once

class Shell;

// What a restart brings back (platform/Relaunch): the home window and its
// page, the keepsake box and its tab, the countdown and character windows,
// the card being read, and the partner's trip with the time it has left.
namespace RelaunchParts {

void keep(Shell& shell);

}  // namespace RelaunchParts
