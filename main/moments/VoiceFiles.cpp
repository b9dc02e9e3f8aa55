/*
 * Writes voice-note bytes under a fresh UUID name and formats lengths as text.
 */
#include "moments/VoiceFiles.h"

#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Storage.h"

#include <cmath>

QString VoiceFiles::folder() {
    const QString path = Storage::folder() + "/" + Storage::key("voices");
    DataFile::makeFolder(path);
    return path;
}

std::optional<QString> VoiceFiles::save(const QByteArray& data) {
    const QString name = Json::uuidText(Json::newUuid()) + ".m4a";
    if (!DataFile::write(folder() + "/" + name, data)) return std::nullopt;
    return name;
}

QString VoiceFiles::label(double seconds) {
    // Rounding comes before the split into minutes, so 59.6 becomes 60 and gives "1:00", not
    // "0:60".
    const long long total = std::llround(seconds);
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}
