#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// System-wide shortcuts: X11 key grabs on the root window, read from Qt's
// event stream by a native event filter. Keys and modifiers are given as
// the virtual key codes and modifier bits the program names them by
// (0x08 is C, 0x1800 Control+Option); Option is Alt here.
namespace GlobalHotKeys {

constexpr quint32 kCommand = 0x0100;  // the Super key
constexpr quint32 kShift = 0x0200;
constexpr quint32 kOption = 0x0800;  // Alt
constexpr quint32 kControl = 0x1000;

// Grabs the combination, also with Caps Lock and Num Lock on, and runs
// `pressed` on the main thread at each press. False when the program does
// not run on X11, the key code is unknown, or another program already holds
// the combination.
bool grab(quint32 keyCode, quint32 modifiers, std::function<void()> pressed);
// Releases every grab.
void releaseAll();

// The X keysym of a virtual key code (letters and digits), none for others.
std::optional<unsigned long> keysymFor(quint32 keyCode);
// The X modifier mask for modifier bits.
unsigned int x11Modifiers(quint32 modifiers);

}  // namespace GlobalHotKeys
