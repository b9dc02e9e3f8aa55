#pragma once

#include "platform/PowerProfile.h"

#include <QString>

// The kernel's platform profile, which the power-profiles daemon also sets:
// "low-power" is the low-power mode. A machine without the file has no profile.
class LinuxPowerProfile : public PowerProfile {
  public:
    explicit LinuxPowerProfile(QString file = "/sys/firmware/acpi/platform_profile");
    bool lowPowerMode() override;

  private:
    QString file_;
};
