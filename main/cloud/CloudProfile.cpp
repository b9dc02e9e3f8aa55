/*
 * Builds the path of a profile's JSON file, creating a custom folder.
 */
#include "cloud/CloudProfile.h"

#include <QDir>

QString CloudProfile::file(const QString& name) const {
    if (folder.isEmpty()) return Storage::folder() + "/" + key(name) + ".json";
    QDir().mkpath(folder);
    return folder + "/" + key(name) + ".json";
}
