#pragma once

#include <QString>

// Named sounds ("Pop", "Blow", "Tink", "Purr") with a global switch that is
// on at every launch and never stored.
namespace Sfx {

bool& enabled();
void play(const QString& name, float volume = 0.5f);

}  // namespace Sfx
