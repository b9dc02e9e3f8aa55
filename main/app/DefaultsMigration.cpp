#include "app/DefaultsMigration.h"

#include "platform/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace DefaultsMigration {

QString oldDomainFile() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kOldBundleID).fileName();
}

void run() {
    // This program never runs under the old identifier, so there is always a
    // place to migrate into.
    if (Settings::boolean(kMarker)) return;
    // Set before copying: a migration that fails half-way is not retried.
    Settings::set(kMarker, true);
    Settings::sync();

    const QString oldFile = oldDomainFile();
    if (!QFileInfo(oldFile).isFile()) return;
    const QSettings old(oldFile, QSettings::IniFormat);
    // Values kept as they were stored.
    for (const QString& key : old.allKeys()) {
        if (!Settings::contains(key)) Settings::setRaw(key, old.value(key));
    }
    Settings::remove("devMode");
    Settings::sync();
}

}  // namespace DefaultsMigration
