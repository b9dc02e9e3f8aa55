#include "stage/Sfx.h"

#include "platform/SoundPlayer.h"

#include <memory>
#include <vector>

namespace {

// Every play still sounding; a play lives as long as it is listed here.
std::vector<std::shared_ptr<SoundPlay>>& live() {
    static std::vector<std::shared_ptr<SoundPlay>> plays;
    return plays;
}

void dropFinished() {
    std::erase_if(live(), [](const auto& s) { return s->finished(); });
}

}  // namespace

namespace Sfx {

bool& enabled() {
    static bool on = true;
    return on;
}

std::function<bool()>& quietRule() {
    static std::function<bool()> rule;
    return rule;
}

void play(const QString& name, float volume) {
    if (!enabled() || (quietRule() && quietRule()())) return;
    auto sound = SoundPlayer::make(name);
    if (!sound) return;
    dropFinished();
    sound->start(volume);
    live().push_back(std::move(sound));
}

int liveCount() {
    dropFinished();
    return int(live().size());
}

}  // namespace Sfx
