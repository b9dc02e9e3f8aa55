#pragma once

#include <QString>

#include <functional>

// Named sounds ("Pop", "Blow", "Tink", "Purr") with a global switch that is
// on at every launch and never stored; silent during night quiet. Plays of
// one sound overlap instead of restarting it.
namespace Sfx {

bool& enabled();
void play(const QString& name, float volume = 0.5f);

// Asked before every play; true silences it. Until the shell points it at
// its night-quiet rule, it applies the same rule itself: the "nightQuiet"
// setting (on when absent) and a local time from 23:00 to 07:59.
std::function<bool()>& nightMuted();
bool defaultNightMuted();
// Plays still sounding.
int liveCount();

}  // namespace Sfx
