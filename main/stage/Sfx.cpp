/*
 * Starts named sounds and keeps each one listed while it plays; finished ones are cleared when
 * another sound starts or the plays are counted.
 */
#include "stage/Sfx.h"

#include "platform/Services.h"
#include "platform/SoundPlayer.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::shared_ptr<SoundPlay>>& live() {
    return Services::get<Sfx::State>().live;
}

void dropFinished() {
    std::erase_if(live(), [](const auto& s) { return s->finished(); });
}

}  // namespace

namespace Sfx {

bool& enabled() {
    return Services::get<State>().enabled;
}

std::function<bool()>& quietRule() {
    return Services::get<State>().quietRule;
}

void play(const QString& name, float volume) {
    // Checked only at the start, so sounds already playing carry on when the switch or the quiet
    // rule changes.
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
