#include "moments/VoiceFiles.h"

#include "platform/Storage.h"
#include "platform/Json.h"

#include <QDir>
#include <QSaveFile>

#include <cmath>

QString VoiceFiles::folder() {
    const QString path = Storage::folder() + "/" + Storage::key("voices");
    QDir().mkpath(path);
    return path;
}

std::optional<QString> VoiceFiles::save(const QByteArray& data) {
    const QString name = Json::uuidText(Json::newUuid()) + ".m4a";
    QSaveFile file(folder() + "/" + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        return std::nullopt;
    }
    return name;
}

QString VoiceFiles::label(double seconds) {
    const long long total = std::llround(seconds);
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}
