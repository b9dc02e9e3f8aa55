#pragma once

#include "platform/Services.h"

// "--stage-test": puts the stage's furniture on screen for whole-program
// tests and prints where it went: a clickable window with a round hit area
// (printing each click it takes), the open notch lip, the send gate's warning
// toast, and heart bursts and a sprinkle. Frames print in global y-up
// coordinates and, after "qt=", in X's top-left ones.
namespace StageProbe {

void run();

// What the probe shows, up until the program quits: a service of the program.
Services::Maker shown();

}  // namespace StageProbe
