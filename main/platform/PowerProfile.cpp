/*
 * Keeps one replaceable profile, made on first request; after use() with null, the next current()
 * makes a new Linux one.
 */
#include "platform/PowerProfile.h"

#include "platform/LinuxPowerProfile.h"

namespace {
std::shared_ptr<PowerProfile>& installed() {
    static std::shared_ptr<PowerProfile> profile;
    return profile;
}
}  // namespace

PowerProfile& PowerProfile::current() {
    if (!installed()) installed() = std::make_shared<LinuxPowerProfile>();
    return *installed();
}

void PowerProfile::use(std::shared_ptr<PowerProfile> profile) {
    installed() = std::move(profile);
}
