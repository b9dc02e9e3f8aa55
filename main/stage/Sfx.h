#pragma once

#include <QString>

#include <functional>

// Named sounds ("Pop", "Blow", "Tink", "Purr") with a global switch that is
// on at every launch and never stored; silent while the quiet rule holds. Plays of
// one sound overlap instead of restarting it.
namespace Sfx {

bool& enabled();
// When it holds, nothing sounds (the night quiet); the app sets it at launch.
std::function<bool()>& quietRule();
void play(const QString& name, float volume = 0.5f);

// Plays still sounding.
int liveCount();

}  // namespace Sfx
