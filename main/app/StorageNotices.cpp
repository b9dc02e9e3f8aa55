/*
 * Turns the data writer's reports into translated sentences. connect() installs two callbacks, one
 * for writes that fail or work again and one for damaged files, and both pass through one helper
 * that logs the text and then shows it.
 */
#include "app/StorageNotices.h"

#include "platform/Lang.h"
#include "platform/Log.h"

#include <QFileInfo>

namespace StorageNotices {

QString failingText() {
    return T(
        "Değişikliklerin diske yazılamıyor (disk dolu olabilir); bellekte tutuluyor ve "
        "yeniden deneniyor ⚠️");
}

QString writtenAgainText() {
    return T("Bekleyen değişikliklerin diske yazıldı ✅");
}

QString damageText(const DataFile::Recovery& recovery) {
    const QString name = QFileInfo(recovery.path).fileName();
    const QString kept = recovery.keptAs ? QFileInfo(*recovery.keptAs).fileName() : QString();
    if (recovery.fromPrevious) {
        return T(
            "%@ bozuk bulundu; bir önceki kaydı yüklendi, en son değişiklikler eksik "
            "olabilir. Bozuk dosya %@ adıyla saklandı.",
            name, kept);
    }
    // Without a kept copy the damaged file is still under its own name, so that name fills both
    // places.
    return T(
        "%@ bozuk bulundu ve kurtarılamadı; içindekiler yüklenemedi. Bozuk dosya %@ "
        "adıyla saklandı.",
        name, kept.isEmpty() ? name : kept);
}

void connect(std::function<void(const QString&)> show) {
    // Holds its own copy of `show`; an empty one leaves the log line as the sole trace.
    auto tell = [show](const QString& text) {
        logLine("STORAGE " + text);
        if (show) show(text);
    };
    // The first argument is dropped, so these two messages name no file.
    DataFile::failures() = [tell](const QString&, bool failed) {
        tell(failed ? failingText() : writtenAgainText());
    };
    DataFile::setDamageHook(
        [tell](const DataFile::Recovery& recovery) { tell(damageText(recovery)); });
}

}  // namespace StorageNotices
