#pragma once

#include <memory>

// The machine's power profile, as far as it tells us whether to save energy.
class PowerProfile {
  public:
    virtual ~PowerProfile() = default;
    // Whether the machine runs in its low-power profile; off where it has none.
    virtual bool lowPowerMode() = 0;

    // The one the program asks: the Linux one unless a test put another in place.
    static PowerProfile& current();
    // Puts `profile` in place of the Linux one; none brings the Linux one back.
    static void use(std::shared_ptr<PowerProfile> profile);
};

// Answers whatever a test sets.
class FakePowerProfile : public PowerProfile {
  public:
    bool lowPower = false;
    bool lowPowerMode() override { return lowPower; }
};
