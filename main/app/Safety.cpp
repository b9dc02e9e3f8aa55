#include "app/Safety.h"

#include "app/Alert.h"
#include "app/DefaultsMigration.h"
#include "cloud/CoupleCloud.h"
#include "games/GameStore.h"
#include "platform/DataFile.h"
#include "platform/Lang.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/Storage.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace {

Task<void> blockThenLeave(CoupleCloud& cloud) {
    // Leaving does not depend on the report getting through.
    co_await cloud.report("block", T("Kullanıcı engelledi"));
    co_await cloud.leave();
    GameStore::announce(T("Engellendi, çiftten ayrıldın"));
}

Task<void> deleteThenQuit(CoupleCloud& cloud) {
    const bool deleted = co_await cloud.deleteAccount();
    if (!deleted) {
        Alert::run({.message = T("Sunucuya ulaşılamadı"),
                    .informative =
                        T("Hesabın silinemedi. İnternet bağlantını kontrol edip tekrar dene.")});
        co_return;
    }
    Safety::wipeLocal();
    Alert::run(
        {.message = T("Hesabın ve verilerin silindi"), .informative = T("Zinvo şimdi kapanacak.")});
    // Timers kept running while the alert was open: what they wrote goes too.
    Safety::wipeLocal();
    Safety::terminator()();
}

}  // namespace

namespace Safety {

namespace {

struct Terminator {
    std::function<void()> quit = [] { QApplication::quit(); };
};

}  // namespace

Services::Maker state() {
    return Services::maker<Terminator>([] { return new Terminator; });
}

std::function<void()>& terminator() {
    return Services::get<Terminator>().quit;
}

QString reasonText(const QString& reason, const QString& detail) {
    return detail.isEmpty() ? reason : reason + ": " + detail;
}

void blockAndLeave(CoupleCloud* cloud) {
    const int chosen =
        Alert::run({.message = T("Engellensin ve çiftten ayrılınsın mı?"),
                    .informative = T("Bağlantınız kopar, sana artık hiçbir şey gönderemez. Bu "
                                     "Mac'teki notların sende kalır."),
                    .buttons = {T("Engelle ve ayrıl"), T("Vazgeç")}});
    if (chosen == 0) blockThenLeave(cloud ? *cloud : CoupleCloud::shared());
}

void deleteEverything(CoupleCloud* cloud) {
    const int chosen = Alert::run(
        {.message = T("Hesabın ve bütün verilerin silinsin mi?"),
         .informative = T("Sunucudaki hesabın ve eşleşmen, bu Mac'teki notlar, anılar, liste, "
                          "oyunlar ve ayarlar silinir. Geri alınamaz. Uygulama sonra kapanır."),
         .buttons = {T("Hepsini sil"), T("Vazgeç")},
         .style = Alert::Style::critical});
    if (chosen == 0) deleteThenQuit(cloud ? *cloud : CoupleCloud::shared());
}

void wipeLocal() {
    // Every profile's files live in the one folder; a failure stops nothing.
    QDir(Storage::folder()).removeRecursively();

    // The file goes with its previous copy; what Settings holds is emptied.
    Settings::clear();
    Settings::sync();
    DataFile::remove(Settings::filePath());

    // The prototype's settings would otherwise be migrated back at the next
    // launch; if they cannot go, the marker keeps the migration from running.
    const QString old = DefaultsMigration::oldDomainFile();
    if (QFile::exists(old) && !QFile::remove(old)) {
        Settings::set(DefaultsMigration::kMarker, true);
        Settings::sync();
    }
}

}  // namespace Safety
