#include "platform/Microphone.h"

#include "platform/LinuxMicrophone.h"

namespace {
std::shared_ptr<Microphone>& installed() {
    static std::shared_ptr<Microphone> microphone;
    return microphone;
}
}  // namespace

Microphone& Microphone::current() {
    if (!installed()) installed() = std::make_shared<LinuxMicrophone>();
    return *installed();
}

void Microphone::use(std::shared_ptr<Microphone> microphone) {
    installed() = std::move(microphone);
}
