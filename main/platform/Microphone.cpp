#include "platform/Microphone.h"

#include "platform/SoundModule.h"

namespace {
std::shared_ptr<Microphone>& installed() {
    static std::shared_ptr<Microphone> microphone;
    return microphone;
}

// Without the sound module the microphone cannot be asked: idle, as when
// there is no sound server.
class NoMicrophone : public Microphone {
  public:
    bool inUse() override { return false; }
};
}  // namespace

Microphone& Microphone::current() {
    if (!installed()) {
        const SoundModule* module = SoundModule::get();
        installed() = module ? module->microphone({}) : std::make_shared<NoMicrophone>();
    }
    return *installed();
}

void Microphone::use(std::shared_ptr<Microphone> microphone) {
    installed() = std::move(microphone);
}
