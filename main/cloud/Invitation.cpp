/*
 * Words the invitation for the clipboard, finds the link again in whatever is pasted, and turns a
 * failed pairing into a message for the user.
 */
#include "cloud/Invitation.h"

#include "platform/Lang.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Invitation {

QString message(const QString& code) {
    return T("💞 Zinvo davetim: %@\nKod: %@ (24 saat geçerli)", CloudConfig::inviteLink(code), code);
}

QString joinInput(const QString& text) {
    const QString prefix = CloudConfig::inviteLink(QString());
    const qsizetype at = text.indexOf(prefix, 0, Qt::CaseInsensitive);
    if (at < 0) return text;
    // The code runs over ASCII letters and digits, so a space, a line break or a letter such as ş
    // ends it: after the prefix, "AB12 (24" yields AB12.
    qsizetype end = at + prefix.size();
    while (end < text.size() && text[end].isLetterOrNumber() && text[end].unicode() < 128) ++end;
    const QString code = text.mid(at + prefix.size(), end - at - prefix.size());
    // Rebuilt with the prefix's own spelling, since the search ignored case; a link without a code
    // leaves the paste as it was.
    return code.isEmpty() ? text : prefix + code;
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
