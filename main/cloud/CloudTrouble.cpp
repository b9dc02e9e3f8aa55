/*
 * Turns a CloudTrouble into text for the user, passed through T(), at three lengths: a caption, an
 * explanation with advice, and a notice that sent moments are waiting. The functions hold no
 * state; CoupleCloud logs the detail text when the trouble changes and uses the waiting text for
 * sends held back by a refused certificate, key or session. The switches have no default, so
 * compilers can warn when an enumerator is left out; the return after each covers values outside
 * the enumeration.
 */
#include "cloud/CloudTrouble.h"

#include "cloud/CloudCore.h"
#include "cloud/SendOutcome.h"
#include "platform/Lang.h"

namespace CloudTroubles {

QString caption(CloudTrouble trouble) {
    switch (trouble) {
        case CloudTrouble::none:
            return {};
        case CloudTrouble::unreachable:
            return T("Sunucuya ulaşılamadı");
        case CloudTrouble::certificate:
            return T("Sertifika reddedildi");
        case CloudTrouble::key:
            return T("Anahtar reddedildi");
        case CloudTrouble::session:
            return T("Oturum tanınmadı");
    }
    return {};
}

QString detail(CloudTrouble trouble) {
    switch (trouble) {
        case CloudTrouble::none:
            return {};
        case CloudTrouble::unreachable:
            return T("Sunucuya ulaşılamadı. İnternet gelince kendiliğinden bağlanır.");
        case CloudTrouble::certificate:
            return CloudConfig::certificateRefused();
        case CloudTrouble::key:
            return T(
                "Sunucu bu programın anahtarını kabul etmedi; ayarlardaki backendKey "
                "sunucununkiyle aynı olmalı.");
        case CloudTrouble::session:
            return T(
                "Sunucu bu bilgisayarın oturumunu tanımıyor; eşleşmen duruyor. Sunucuyu "
                "yöneten kişi onu jwt-secret dosyasıyla birlikte geri yüklerse kendiliğinden "
                "düzelir; olmazsa çiftten ayrılıp yeniden eşleşin.");
    }
    return {};
}

QString waiting(CloudTrouble trouble) {
    switch (trouble) {
        // none shares the general text: a moment can wait before any trouble has been recorded.
        case CloudTrouble::none:
        case CloudTrouble::unreachable:
            return SendOutcome::waitingText();
        case CloudTrouble::certificate:
            return T("Sunucunun sertifikası doğrulanamadı; gönderdiklerin bekliyor ⏳");
        case CloudTrouble::key:
            return T("Sunucu bu programın anahtarını kabul etmedi; gönderdiklerin bekliyor ⏳");
        case CloudTrouble::session:
            return T("Sunucu bu bilgisayarın oturumunu tanımadı; gönderdiklerin bekliyor ⏳");
    }
    return {};
}

}  // namespace CloudTroubles
