/*
 * Builds the running profile's file paths inside the user's data folder.
 */
#include "platform/Storage.h"

#include "platform/DataFile.h"

#include <QStandardPaths>

namespace Storage {

QString& prefix() {
    static QString value;
    return value;
}

QString folder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString path = base + "/VendrixPrototype";
    DataFile::makeFolder(path);
    return path;
}

QString file(const QString& name) {
    // With prefix "test.", the name "notes" ends in "/test.notes.json".
    return folder() + "/" + key(name) + ".json";
}

}  // namespace Storage
