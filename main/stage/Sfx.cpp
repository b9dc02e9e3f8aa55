#include "stage/Sfx.h"

#include "platform/RunLoop.h"
#include "platform/Settings.h"
#include "platform/SoundPlayer.h"

#include <memory>
#include <vector>

namespace {

std::vector<std::shared_ptr<SoundPlay>>& live() {
    static std::vector<std::shared_ptr<SoundPlay>> plays;
    return plays;
}

}  // namespace

namespace Sfx {

bool& enabled() {
    static bool on = true;
    return on;
}

bool defaultNightMuted() {
    if (!Settings::boolean("nightQuiet", true)) return false;
    const int hour = RunLoop::now().toLocalTime().time().hour();
    return hour >= 23 || hour < 8;
}

std::function<bool()>& nightMuted() {
    static std::function<bool()> rule = defaultNightMuted;
    return rule;
}

void play(const QString& name, float volume) {
    if (!enabled()) return;
    if (nightMuted() && nightMuted()()) return;
    auto sound = SoundPlayer::make(name);
    if (!sound) return;
    std::erase_if(live(), [](const auto& s) { return s->finished(); });
    sound->start(volume);
    live().push_back(std::move(sound));
}

int liveCount() {
    std::erase_if(live(), [](const auto& s) { return s->finished(); });
    return int(live().size());
}

}  // namespace Sfx
