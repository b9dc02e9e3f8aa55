/*
 * Keeps voice notes as files in one folder: save makes up the name, and url turns a name back into
 * a path after the pattern check, which remove passes through too. The other functions bring a
 * length in seconds into range for display or on receipt.
 */
#include "platform/VoiceFiles.h"

#include "platform/DataFile.h"
#include "platform/Json.h"
#include "platform/Storage.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kLongestReceivedSeconds = 3600;
// Far beyond any note; keeps the rounding inside the integer range.
constexpr double kLongestLabelSeconds = 999 * 60 + 59;

bool isStoredName(const QString& name) {
    static const QRegularExpression pattern(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.m4a$");
    return pattern.match(name).hasMatch();
}

}  // namespace

QString VoiceFiles::folder() {
    const QString path = Storage::folder() + "/" + Storage::key("voices");
    DataFile::makeFolder(path);
    return path;
}

std::optional<QString> VoiceFiles::url(const QString& name) {
    if (!isStoredName(name)) return std::nullopt;
    return folder() + "/" + name;
}

std::optional<QString> VoiceFiles::save(const QByteArray& data) {
    const QString name = Json::uuidText(Json::newUuid()) + ".m4a";
    if (!DataFile::write(folder() + "/" + name, data)) return std::nullopt;
    return name;
}

// A name that fails url's check deletes nothing, just like an absent one.
void VoiceFiles::remove(const std::optional<QString>& name) {
    if (!name) return;
    if (const auto path = url(*name)) DataFile::remove(*path);
}

QString VoiceFiles::label(double seconds) {
    // Finiteness is tested first because std::clamp passes NaN through, and llround has no defined
    // result for it.
    const double bounded =
        std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestLabelSeconds) : 0;
    // Rounding before the split carries into the minutes: 59.6 becomes 60 and reads "1:00".
    const long long total = std::llround(bounded);
    return QString::asprintf("%lld:%02lld", total / 60, total % 60);
}

double VoiceFiles::receivedSeconds(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds)) return 0;
    return std::clamp(*seconds, 0.0, kLongestReceivedSeconds);
}
