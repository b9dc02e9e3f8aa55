#include "platform/Storage.h"

#include <QDir>
#include <QStandardPaths>

namespace Storage {

QString& prefix() {
    static QString value;
    return value;
}

QString folder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString path = base + "/VendrixPrototype";
    QDir().mkpath(path);
    return path;
}

QString file(const QString& name) { return folder() + "/" + key(name) + ".json"; }

}  // namespace Storage
