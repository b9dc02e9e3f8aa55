#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class SoundPlay;

// Named sounds ("Pop", "Blow", "Tink", "Purr") with a global switch that is
// on at every launch and never stored; silent while the quiet rule holds. Plays of
// one sound overlap instead of restarting it.
namespace Sfx {

// The switch and the plays still sounding (a play lives as long as it is
// listed): a service of the program.
struct State {
    bool enabled = true;
    std::vector<std::shared_ptr<SoundPlay>> live;
    // When it holds, nothing sounds (the night quiet); set by the composition.
    std::function<bool()> quietRule;
};

bool& enabled();
std::function<bool()>& quietRule();
void play(const QString& name, float volume = 0.5f);

// Plays still sounding.
int liveCount();

}  // namespace Sfx
