#pragma once

#include <optional>

// The window the window manager has focused (EWMH _NET_ACTIVE_WINDOW), so a
// panel that takes the focus can hand it back to where it came from. Every
// call is a no-op answering none or false without an X display.
namespace ActiveWindow {

using Id = unsigned long;

// The focused top-level window, none when nothing is focused.
std::optional<Id> current();
// Asks the window manager to focus and raise the window again.
void activate(Id window);

}  // namespace ActiveWindow
