/*
 * Reads the file anew on each call; an unreadable one counts as not low-power.
 */
#include "platform/LinuxPowerProfile.h"

#include <QFile>

LinuxPowerProfile::LinuxPowerProfile(QString file) : file_(std::move(file)) {}

bool LinuxPowerProfile::lowPowerMode() {
    QFile file(file_);
    if (!file.open(QIODevice::ReadOnly)) return false;
    return file.readAll().trimmed() == "low-power";
}
