#pragma once

#include <optional>

// What the drag handoff watches: whether the left mouse button is held, and
// how many drags of content have started on the display. On X11 a drag
// source takes the "XdndSelection" selection when it starts, so each change
// of that selection's owner counts one drag.
namespace DragWatch {

// Starts counting (once); the count stays 0 when the program does not run on X11.
int changeCount();
bool leftButtonDown();

// Tests: fixed answers in place of the display's; nullopt returns to it.
void setFake(std::optional<int> changeCount, std::optional<bool> leftButtonDown);

}  // namespace DragWatch
