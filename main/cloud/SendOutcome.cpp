/*
 * Picks the toast for what became of a send. The two-argument toast holds the switch; the other
 * overload passes pairFirstText() as `kept`. The fixed texts go through T, while a reason arrives
 * already translated.
 */
#include "cloud/SendOutcome.h"

#include "platform/Lang.h"

QString SendOutcome::toast(const QString& delivered, const QString& kept) const {
    switch (value) {
        case Case::queued:
            return delivered;
        case Case::waiting:
            // waiting() leaves the reason empty and so shows the no-connection text;
            // waiting(reason) shows its own.
            return reason.isEmpty() ? waitingText() : reason;
        case Case::notPaired:
            return kept;
        case Case::unsaved:
            return unsavedText();
        case Case::refused:
            return reason;
    }
    return reason;
}

QString SendOutcome::toast(const QString& delivered) const {
    return toast(delivered, pairFirstText());
}

QString SendOutcome::waitingText() {
    return T("Bağlantı yok; gönderdiklerin bağlanınca ona gider ⏳");
}

QString SendOutcome::unsavedText() {
    return T(
        "Kaydedilemedi (disk dolu olabilir); program açık kaldıkça gönderilmeye "
        "çalışılacak ⚠️");
}

QString SendOutcome::keptText() {
    return T("Henüz eşleşmedin. Gönderdiklerin şimdilik sadece bu bilgisayarda kalıyor.");
}

QString SendOutcome::pairFirstText() {
    return T("Önce sevgilinle eşleş");
}
