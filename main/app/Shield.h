#pragma once

#include <functional>

// Whether the user is busy: a simulated meeting, a camera or the default
// microphone running, or another application's front window in full screen.
// Also keeps the setting that always brings partner letters sealed.
namespace Shield {

// The developer's pretend meeting; in memory only, off at every launch.
bool& simulated();
// Holds it: a service of the program.
struct Simulation {
    bool on = false;
};

// "alwaysSeal", off when absent.
bool alwaysSeal();
void setAlwaysSeal(bool on);

// Asks every signal again on each read, in this order, stopping at the first
// that holds: simulated, camera, microphone, full screen.
bool isActive();

bool cameraInUse();
bool microphoneInUse();
bool frontWindowIsFullScreen();
// Calls `changed` whenever frontWindowIsFullScreen() changes.
void watchFrontWindow(std::function<void()> changed);

}  // namespace Shield
