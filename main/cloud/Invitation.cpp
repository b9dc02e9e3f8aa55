#include "cloud/Invitation.h"

#include "platform/Lang.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Invitation {

QString message(const QString& code) {
    return T("💞 Zinvo davetim: %@\nKod: %@ (24 saat geçerli)", CloudConfig::inviteLink(code), code);
}

void copy(const QString& code) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(message(code));
}

QString errorText(const CloudError& error) {
    const QString d = error.description();
    // The first row whose words the description holds decides; case matters.
    if (d.contains("kod bulunamadı")) return T("Bu kod bulunamadı. Linki tekrar kopyalayıp dene.");
    if (d.contains("süresi dolmuş")) return T("Davetin süresi dolmuş. Sevgilinden yeni link iste.");
    if (d.contains("dolu")) return T("Bu davet zaten kullanılmış.");
    if (d.contains("zaten bir çiftin var"))
        return T("Zaten bir çifte bağlısın. Ayarlar'dan ayrılabilirsin.");
    return T("Bağlanılamadı: %@", d);
}

}  // namespace Invitation
