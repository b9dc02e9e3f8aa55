#pragma once

#include "app/LaunchArguments.h"

// The usage text ("--help"), and the time-parser ("--parse") and smart-input
// ("--guess") probes: one line on standard output per argument after the switch. They need no
// display, so they run before any window system is reached.
namespace LaunchProbes {

// True when a probe printed its lines; the launch then ends with status 0.
// A switch with no argument after it prints nothing and lets the launch go on.
bool run(const LaunchArguments& args);

}  // namespace LaunchProbes
