#include "platform/ResourceFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QResource>

namespace ResourceFonts {

bool registerOnce(const QString& path) {
    static QHash<QString, bool> registered;
    if (auto it = registered.constFind(path); it != registered.constEnd()) return *it;
    bool ok = false;
    if (QFile::exists(path)) {
        // Registered in place: the font stays where the program's resources
        // lie instead of being read into a copy of a quarter megabyte.
        const QResource resource(path);
        if (resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
            const QByteArray data = QByteArray::fromRawData(
                reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
            ok = QFontDatabase::addApplicationFontFromData(data) >= 0;
        } else {
            ok = QFontDatabase::addApplicationFont(path) >= 0;
        }
    }
    registered.insert(path, ok);
    return ok;
}

}  // namespace ResourceFonts
