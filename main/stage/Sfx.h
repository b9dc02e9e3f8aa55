#pragma once

#include <QString>

// Named sounds ("Pop", "Blow", "Tink", "Purr") with a global switch that is
// on at every launch and never stored; silent during night quiet. Plays of
// one sound overlap instead of restarting it.
namespace Sfx {

bool& enabled();
void play(const QString& name, float volume = 0.5f);

// Plays still sounding.
int liveCount();

}  // namespace Sfx
